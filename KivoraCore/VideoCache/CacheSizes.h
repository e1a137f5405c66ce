#pragma once

#include <QString>
#include <QtGlobal>

namespace kivora {

/// Size of the file at `path` as the file system reports it; 0 when it cannot be read.
qint64 fileSize(const QString &path);
/// Sum of `fileSize` over the items directly inside `folder` (a subfolder counts its own
/// entry size, not its contents); 0 when the folder cannot be listed.
qint64 folderSize(const QString &folder);

} // namespace kivora
