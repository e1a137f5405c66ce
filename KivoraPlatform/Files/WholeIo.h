#pragma once

#include <QByteArray>
#include <QString>

namespace kivora {

/// Reads from `fd` until `length` bytes came into `into` or the file ended; the count read.
/// Interrupted reads are retried; a failure throws FileError naming `path`.
qint64 readUpTo(int fd, char *into, qint64 length, const QString &path);

/// Writes all of `bytes` to `fd`, retrying interrupted and partial writes; a failure throws
/// FileError naming `path`.
void writeWhole(int fd, const QByteArray &bytes, const QString &path);

} // namespace kivora
