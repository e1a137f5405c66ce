#include "KivoraPlatform/Files/AtomicFile.h"

#include "KivoraPlatform/Files/FileDescriptor.h"
#include "KivoraPlatform/Files/FileError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivora::AtomicFile {

namespace {

mode_t folderModeFor(unsigned fileMode)
{
    mode_t mode = 0700;
    if (fileMode & 0040)
        mode |= 0050;
    if (fileMode & 0004)
        mode |= 0005;
    return mode;
}

// Makes `folder` and its missing ancestors with `mode`; folders that exist stay untouched.
void createFolders(const QString &folder, mode_t mode)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return;
    const QString parent = info.absolutePath();
    if (parent != info.absoluteFilePath())
        createFolders(parent, mode);
    if (::mkdir(QFile::encodeName(folder).constData(), mode) != 0 && !(errno == EEXIST && QFileInfo(folder).isDir()))
        throw FileError::fromErrno(QStringLiteral("Cannot create the folder"), folder, errno);
}

// Called right after the failed step, while errno still tells why.
[[noreturn]] void failWrite(QSaveFile &file, const QString &path)
{
    const int error = errno;
    const QString reason = file.errorString();
    file.cancelWriting();
    throw FileError(path, QStringLiteral("Cannot write %1: %2").arg(path, reason), error);
}

// QSaveFile replaces the target of a symbolic link, which may lie outside the folder the
// caller means to write in; such a path is refused, as RegularFile refuses to open one.
void refuseSymbolicLink(const QString &path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode))
        throw FileError(QStringLiteral("Cannot write %1: it is a symbolic link").arg(path), ELOOP);
}

} // namespace

void write(const QString &path, const QByteArray &bytes, const WriteOptions &options)
{
    if (options.createParentFolder)
        createFolders(QFileInfo(path).absolutePath(), folderModeFor(options.mode));
    refuseSymbolicLink(path);

    QSaveFile file(path);
    // Cleared, so that a failure Qt detects without a system call is not blamed on an old errno.
    errno = 0;
    // Unbuffered, so that a short write (full disk, file size limit) shows in write()'s count:
    // a buffered write is flushed by commit(), which then replaces the old file with the
    // part that was written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        failWrite(file, path);
    // Set on the temporary file before any byte is in it, so the data never has a wider mode.
    if (::fchmod(file.handle(), options.mode & 0777) != 0) {
        const int error = errno;
        file.cancelWriting();
        throw FileError::fromErrno(QStringLiteral("Cannot set the mode of"), path, error);
    }
    errno = 0;
    if (file.write(bytes) != bytes.size())
        failWrite(file, path);
    errno = 0;
    if (!file.commit()) {
        const int error = errno;
        throw FileError(path, QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()), error);
    }
}

QByteArray read(const QString &path)
{
    FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd.isValid())
        throw FileError::fromErrno(QStringLiteral("Cannot open"), path, errno);
    QByteArray content;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count == 0)
            return content;
        if (count > 0)
            content.append(buffer, count);
        else if (errno != EINTR)
            throw FileError::fromErrno(QStringLiteral("Cannot read"), path, errno);
    }
}

} // namespace kivora::AtomicFile
