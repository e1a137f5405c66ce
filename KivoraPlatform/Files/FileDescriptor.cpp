/*
 * Passes a descriptor from owner to owner, with -1 standing for none, so that one owner at a time
 * closes it.
 */
#include "KivoraPlatform/Files/FileDescriptor.h"

#include <unistd.h>

namespace kivora {

FileDescriptor &FileDescriptor::operator=(FileDescriptor &&other) noexcept
{
    if (this != &other)
        reset(other.release());
    return *this;
}

int FileDescriptor::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void FileDescriptor::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

} // namespace kivora
