#pragma once

#include "KivoraCore/Video/VaultMedia.h"
#include "KivoraPlatform/Files/FileDescriptor.h"

#include <QByteArray>
#include <QString>

namespace kivora {

/// Random-access reader of one vault file: every consumer of vault content (players, cover
/// grabber, screening, local-network reads) opens its own. Holds one opened chunk, so a
/// sequential reader opens each chunk once. No lock: one thread at a time; several readers
/// may read the same file at once.
class VaultReader {
public:
    /// Opens the vault file of `media` in `folder`; FileError as the system reports it.
    VaultReader(const VaultMedia &media, const QString &folder, const QByteArray &key);

    const VaultMedia &media() const { return m_media; }
    qint64 position() const { return m_position; }

    /// Moves to `offset` when it is not beyond the size (the size itself is allowed); false
    /// and no move otherwise.
    bool seek(quint64 offset);
    /// Copies plaintext from `position` into [start, start + length), at most to the end of
    /// the current chunk, and advances by the count; 0 at the end, for no buffer or an
    /// empty one. A whole chunk that the buffer takes is opened straight into it and not kept.
    /// PairingFailure "视频文件不完整。" for a missing or short box; CryptoError for a box that
    /// fails authentication (the buffer then holds none of its bytes); FileError for a failed
    /// seek or read. A failed read changes neither the position nor the opened chunk.
    qint64 read(char *start, qint64 length);

private:
    void openChunk(qint64 index);
    /// Reads the box of chunk `index` into `m_box`.
    void readBox(qint64 index);

    VaultMedia m_media;
    FileDescriptor m_file;
    QByteArray m_key;
    qint64 m_cachedIndex = -1;
    QByteArray m_cached;
    /// The last box read; its memory takes the next one.
    QByteArray m_box;
    qint64 m_position = 0;
    QString m_path;
};

} // namespace kivora
