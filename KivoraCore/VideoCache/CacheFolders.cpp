/*
 * Creates, lists and empties the cache's folders and tells its items apart by UUID names. Both
 * clearing functions look only at a folder's direct items and stop with a FileError at the first
 * one that cannot be removed, leaving the rest.
 */
#include "KivoraCore/VideoCache/CacheFolders.h"

#include "KivoraCore/Video/VaultPartialFile.h"
#include "KivoraPlatform/Files/FileError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>

namespace kivora::CacheFolders {

namespace {

void removeItem(const QString &path)
{
    // isDir() follows links, so a link to a folder must go through QFile::remove: the link goes
    // and its target stays.
    const QFileInfo info(path);
    const bool removed = info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
    if (!removed && QFileInfo::exists(path))
        throw FileError::fromErrno(QStringLiteral("remove"), path, EACCES);
}

QStringList itemsOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

void makePrivateFolder(const QString &path, bool withParents)
{
    const bool made = withParents ? QDir().mkpath(path) : (QFileInfo(path).isDir() || QDir().mkdir(path));
    if (!made || !QFileInfo(path).isDir())
        throw FileError::fromErrno(QStringLiteral("create folder"), path, errno ? errno : EACCES);
    // This also runs for a folder that already existed, and does not depend on the umask.
    if (::chmod(QFile::encodeName(path).constData(), 0700) != 0)
        throw FileError::fromErrno(QStringLiteral("chmod"), path, errno);
}

QUuid uuidNamed(const QString &name)
{
    // 32 hex digits and 4 hyphens make 36; the braced form that fromString also reads has 38 and
    // is refused here.
    if (name.size() != 36)
        return {};
    return QUuid::fromString(name);
}

void clearExcept(const QString &folder, const QList<QUuid> &keep)
{
    for (const QString &name : itemsOf(folder)) {
        // The null check removes an item without a UUID name even if `keep` holds a null UUID.
        if (!keep.contains(uuidNamed(name)) || uuidNamed(name).isNull())
            removeItem(QDir(folder).filePath(name));
    }
}

void removeVaultLeftovers(const QString &folder)
{
    for (const QString &name : itemsOf(folder)) {
        if (!uuidNamed(name).isNull() || VaultPartialFile::isPartialName(name))
            removeItem(QDir(folder).filePath(name));
    }
}

} // namespace kivora::CacheFolders
