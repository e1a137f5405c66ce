/*
 * Locates and prepares the folder that holds the cloud store, and moves its database files aside.
 * prepare() passes the default folder through ensurePrivateDirectory each time, while another
 * folder is made only when missing and then checked for its mode. Failures are thrown as a local
 * CloudError.
 */
#include "KivoraPlatform/Cloud/CloudFolder.h"

#include "KivoraPlatform/Cloud/CloudError.h"
#include "KivoraPlatform/Cloud/CloudStore.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace kivora::CloudFolder {

QString defaultPath()
{
    return QFileInfo(AppPaths::dataRoot()).dir().filePath(QStringLiteral("Kivora-Cloud"));
}

bool isDefault(const QString &folder)
{
    // Both sides are made comparable, so a relative path or a trailing slash still matches;
    // symbolic links are not resolved.
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) == QDir::cleanPath(defaultPath());
}

CloudError unusable(const QString &folder)
{
    return CloudError::local(QStringLiteral("无法使用家庭云文件夹 %1。").arg(folder));
}

/// Makes `path` (0700) when it is missing; an existing folder keeps its mode.
void makeWhenMissing(const QString &path)
{
    if (QFileInfo(path).isDir())
        return;
    if (!AppPaths::ensurePrivateDirectory(path))
        throw unusable(path);
}

void refuseWritableByAll(const QString &folder)
{
    struct stat status {};
    if (::stat(folder.toLocal8Bit().constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        throw unusable(folder);
    if ((status.st_mode & S_IWOTH) != 0)
        throw CloudError::local(
            QStringLiteral("家庭云文件夹 %1 可被这台电脑上的所有用户写入，请选择只有家人的账户能写入的文件夹。").arg(folder));
}

void prepare(const QString &folder)
{
    const QString assets = QDir(folder).filePath(QString::fromLatin1(CloudStore::assetsFolderName));
    if (isDefault(folder)) {
        if (!AppPaths::ensurePrivateDirectory(folder) || !AppPaths::ensurePrivateDirectory(assets))
            throw unusable(folder);
        return;
    }
    makeWhenMissing(folder);
    // Comes before the assets folder is made, so nothing is created inside a refused folder.
    refuseWritableByAll(folder);
    makeWhenMissing(assets);
}

QString setAsideDatabase(const QString &folder)
{
    const QString database = QDir(folder).filePath(QString::fromLatin1(CloudStore::databaseFileName));
    const QString suffix = QStringLiteral(".damaged-")
                         + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    // The database goes first: if this fails, nothing has moved yet.
    if (!QFile::rename(database, database + suffix))
        throw unusable(folder);
    for (const char *companion : {"-wal", "-shm"}) {
        const QString path = database + QLatin1String(companion);
        // The ending stays last, because SQLite looks for these files under the database's full
        // name plus "-wal" or "-shm".
        if (QFileInfo::exists(path) && !QFile::rename(path, database + suffix + QLatin1String(companion)))
            throw unusable(folder);
    }
    return database + suffix;
}

} // namespace kivora::CloudFolder
