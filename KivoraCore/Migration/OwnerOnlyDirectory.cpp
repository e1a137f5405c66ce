/*
 * Climbs the path recursively to the nearest existing folder, then creates the missing ones from
 * the top down.
 */
#include "KivoraCore/Migration/OwnerOnlyDirectory.h"

#include "KivoraPlatform/Files/FileError.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace kivora {

void createOwnerOnlyDirectory(const QString &folder)
{
    // Without the trailing slash, lastIndexOf below finds the parent instead of the folder itself.
    const QString path = folder.endsWith(QLatin1Char('/')) && folder.size() > 1 ? folder.chopped(1) : folder;
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return;
        throw FileError::fromErrno(QStringLiteral("Create folder"), path, EEXIST);
    }
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash > 0)
        createOwnerOnlyDirectory(path.left(slash));
    // EEXIST is accepted because the folder may have appeared since stat looked.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        throw FileError::fromErrno(QStringLiteral("Create folder"), path, errno);
}

} // namespace kivora
