#include "KivoraPlatform/Files/RegularFile.h"

#include "KivoraPlatform/Files/FileError.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

namespace kivora::RegularFile {

FileDescriptor open(const QString &path, int flags, unsigned mode)
{
    // O_NONBLOCK keeps a FIFO planted at the path from blocking the open; it is cleared
    // again once the file is known to be regular.
    const int openFlags = flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    FileDescriptor file(::open(QFile::encodeName(path).constData(), openFlags, mode & 0777));
    if (!file.isValid() && errno == ELOOP)
        throw FileError(path, QStringLiteral("Cannot open %1: it is a symbolic link").arg(path), ELOOP);
    if (!file.isValid())
        throw FileError::fromErrno(QStringLiteral("Cannot open"), path, errno);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        throw FileError::fromErrno(QStringLiteral("Cannot inspect"), path, errno);
    if (!S_ISREG(status.st_mode))
        throw FileError(path, QStringLiteral("Cannot open %1: not a regular file").arg(path), 0);
    if (::fcntl(file.get(), F_SETFL, flags & O_APPEND) != 0)
        throw FileError::fromErrno(QStringLiteral("Cannot set the flags of"), path, errno);
    return file;
}

} // namespace kivora::RegularFile
