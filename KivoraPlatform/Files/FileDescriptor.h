#pragma once

namespace kivora {

/// Owns one open file descriptor and closes it on destruction. Move-only.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }

    FileDescriptor(FileDescriptor &&other) noexcept : m_fd(other.release()) {}
    FileDescriptor &operator=(FileDescriptor &&other) noexcept;
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }

    /// Gives up ownership without closing; returns the descriptor.
    int release();
    /// Closes the descriptor (if any) and takes `fd` in its place.
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

} // namespace kivora
