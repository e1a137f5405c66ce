/*
 * Opens regular files for appending and manages the Linux inode flag that makes the kernel enforce
 * append-only writing; the flag functions work on an open descriptor and return false on failure.
 */
#include "KivoraPlatform/Files/AppendFile.h"

#include "KivoraPlatform/Files/RegularFile.h"
#include "KivoraPlatform/Logging/LoggingCategory.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

namespace kivora::AppendFile {

namespace {

KIVORA_LOGGING_CATEGORY(lcFiles, "Files")

bool readAttributes(int fd, int &attributes)
{
    return ::ioctl(fd, FS_IOC_GETFLAGS, &attributes) == 0;
}

} // namespace

FileDescriptor open(const QString &path, unsigned mode)
{
    return RegularFile::open(path, O_WRONLY | O_APPEND | O_CREAT, mode);
}

bool setAppendOnlyFlag(int fd)
{
    int attributes = 0;
    if (!readAttributes(fd, attributes)) {
        qCInfo(lcFiles, "Cannot read file attributes: %s", std::strerror(errno));
        return false;
    }
    if (attributes & FS_APPEND_FL)
        return true;
    // FS_IOC_SETFLAGS replaces the whole set of flags, so the new bit is added to those just read;
    // set alone, it would ask for the others to be cleared.
    attributes |= FS_APPEND_FL;
    if (::ioctl(fd, FS_IOC_SETFLAGS, &attributes) != 0) {
        qCInfo(lcFiles, "Cannot set the append-only attribute: %s", std::strerror(errno));
        return false;
    }
    return true;
}

bool hasAppendOnlyFlag(int fd)
{
    int attributes = 0;
    // False also covers a file whose attributes cannot be read.
    return readAttributes(fd, attributes) && (attributes & FS_APPEND_FL);
}

} // namespace kivora::AppendFile
