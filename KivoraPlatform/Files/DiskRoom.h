#pragma once

#include <QString>

/// Whether a file had room to grow, asked of the file system after a write failed without
/// telling why.
namespace kivora::DiskRoom {

/// Why the file at `path` (or a file kept beside it with a suffix, such as a database's
/// "-wal" and "-journal") could not grow: ENOSPC when its file system has less than one
/// mebibyte left for this user, EFBIG when this process's file size limit is reached;
/// 0 when neither explains it.
int shortageAt(const QString &path);

} // namespace kivora::DiskRoom
