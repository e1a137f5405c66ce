/*
 * Loops over read() and write(), which may handle fewer bytes than asked, until the whole length
 * is done.
 */
#include "KivoraPlatform/Files/WholeIo.h"

#include "KivoraPlatform/Files/FileError.h"

#include <cerrno>
#include <unistd.h>

namespace kivora {

qint64 readUpTo(int fd, char *into, qint64 length, const QString &path)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::read(fd, into + done, size_t(length - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw FileError::fromErrno(QStringLiteral("read"), path, errno);
        // End of file, so a result below `length` means that the file was shorter.
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

void writeWhole(int fd, const QByteArray &bytes, const QString &path)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw FileError::fromErrno(QStringLiteral("write"), path, errno);
        // If 4 of 10 bytes went out, the next round writes 6 from offset 4.
        done += n;
    }
}

} // namespace kivora
