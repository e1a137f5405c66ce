#include "KivoraPlatform/Files/DiskRoom.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/resource.h>
#include <sys/statvfs.h>

namespace kivora::DiskRoom {

namespace {

constexpr unsigned long long nearlyFull = 1024 * 1024;
// A write that fails near the limit may have been short of it by up to a page or a frame.
constexpr qint64 limitMargin = 128 * 1024;

bool fileSystemFull(const QString &path)
{
    struct statvfs info {};
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::statvfs(folder.constData(), &info) != 0)
        return false;
    return static_cast<unsigned long long>(info.f_bavail) * info.f_frsize < nearlyFull;
}

bool sizeLimitReached(const QString &path)
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return false;
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-journal")}) {
        if (QFileInfo(path + suffix).size() + limitMargin >= static_cast<qint64>(limit.rlim_cur))
            return true;
    }
    return false;
}

} // namespace

int shortageAt(const QString &path)
{
    if (fileSystemFull(path))
        return ENOSPC;
    return sizeLimitReached(path) ? EFBIG : 0;
}

} // namespace kivora::DiskRoom
