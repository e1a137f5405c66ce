#pragma once

#include "KivoraPlatform/Files/FileDescriptor.h"

#include <QString>

#include <optional>

namespace kivora {

/// An advisory exclusive lock on a file (flock), held for the lifetime of the object.
///
/// The lock excludes other processes through flock and other holders in this process
/// through a registry of locked paths: flock alone does not refuse a second lock where
/// it is emulated per process (NFS) or the descriptor is shared. The lock file is
/// created with mode 0600 when missing, is never reached through a symbolic link in its
/// last component, and must be a regular file. Locks are not re-entrant: asking again
/// for a lock this thread holds is refused by tryLock() and never returns from lock().
class FileLock {
public:
    /// Takes the lock if it is free; std::nullopt when someone holds it.
    /// Throws FileError when the file cannot be opened or locked.
    static std::optional<FileLock> tryLock(const QString &path);
    /// Waits until the lock is free, then takes it. Throws FileError like tryLock().
    static FileLock lock(const QString &path);

    FileLock(FileLock &&other) noexcept;
    FileLock &operator=(FileLock &&other) noexcept;
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    ~FileLock();

    /// The locked file's path with its folder resolved (the registry's key).
    QString path() const { return m_path; }

private:
    FileLock(QString path, FileDescriptor file) : m_path(std::move(path)), m_file(std::move(file)) {}
    void release();

    QString m_path;
    FileDescriptor m_file;
};

} // namespace kivora
