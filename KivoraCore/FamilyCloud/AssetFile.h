#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kivora {

/// The local file of a cloud asset, read into memory only up to a limit: an asset comes from
/// another device, and one far larger than any record this system writes must not take the
/// memory of this computer.
namespace AssetFile {

/// Most bytes of a "largePayload" file that are read: far above any record value written.
inline constexpr qint64 payloadLimit = qint64(64) * 1024 * 1024;
/// Most bytes of a child's backup file that are read: far above any training history.
inline constexpr qint64 backupLimit = qint64(256) * 1024 * 1024;

/// The outcome of reading an asset's file.
struct Contents {
    /// The file's bytes; none when it is missing or cannot be opened.
    std::optional<QByteArray> bytes;
    /// True when the file holds more than the limit (then `bytes` is none).
    bool tooLarge = false;
};

/// Reads the file at `path` when it holds at most `limit` bytes. Reads at most `limit` + 1
/// bytes whatever the file claims, so a file that grows while it is read is refused too.
Contents read(const QString &path, qint64 limit);

} // namespace AssetFile

} // namespace kivora
