#pragma once

#include "KivoraCore/Video/VaultMedia.h"

#include <QByteArray>
#include <QString>

namespace kivora {

/// The vault file that the video read service may serve for one request.
struct VideoPlaybackFile {
    VaultMedia media;
    /// The folder that holds the vault file.
    QString folder;
    /// The 32-byte vault key.
    QByteArray key;

    /// min(size − offset, count) plaintext bytes from `offset`, through a fresh reader.
    /// PairingFailure "视频读取范围无效。" for a negative offset or one past the size, or a count
    /// outside 0 … 524288; "找不到视频位置。", "缓存文件不完整。"; the reader's errors pass on.
    /// Blocks: run it off the GUI thread.
    QByteArray read(qint64 offset, qint64 count) const;
    /// The number of bytes `read` gives for this range; the same errors for a bad range.
    qint64 rangeLength(qint64 offset, qint64 count) const;
    /// `read` into `out`, which holds `rangeLength(offset, count)` bytes; the same errors.
    void readInto(qint64 offset, qint64 count, char *out) const;
};

} // namespace kivora
