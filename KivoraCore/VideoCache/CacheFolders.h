#pragma once

#include <QList>
#include <QString>
#include <QUuid>

namespace kivora::CacheFolders {

/// Makes `path` a folder with mode 0700 (its missing parents too when `withParents`); an
/// existing folder is kept and narrowed to 0700. Throws FileError.
void makePrivateFolder(const QString &path, bool withParents);
/// The UUID a cache item is named by (36 characters, either case); null for any other name.
QUuid uuidNamed(const QString &name);
/// Deletes everything in `folder` but the items named by `keep`. Throws FileError.
void clearExcept(const QString &folder, const QList<QUuid> &keep);
/// Deletes the vault files (UUID-named files, and files under a vault file's partial name)
/// an interrupted sealing left in `folder`.
/// Throws FileError.
void removeVaultLeftovers(const QString &folder);

} // namespace kivora::CacheFolders
