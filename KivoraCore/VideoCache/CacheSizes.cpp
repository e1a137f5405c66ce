#include "KivoraCore/VideoCache/CacheSizes.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace kivora {

qint64 fileSize(const QString &path)
{
    struct stat status {};
    // lstat: a link inside a cache folder counts as itself, never as what it points to.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return static_cast<qint64>(status.st_size);
}

qint64 folderSize(const QString &folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return 0;
    qint64 total = 0;
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names)
        total += fileSize(dir.filePath(name));
    return total;
}

} // namespace kivora
