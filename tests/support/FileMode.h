#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace kivora::test {

/// The permission bits of `path` (not following a final symbolic link); 0xFFFF when it is missing.
inline unsigned fileModeOf(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0xFFFF;
    return info.st_mode & 07777;
}

} // namespace kivora::test
