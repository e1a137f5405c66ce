#pragma once

#include "KivoraCore/Foundation/CancellationToken.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <QtGlobal>

#include <optional>

namespace kivora {

/// One vault file: the enciphered copy of a video. The file, named by `id` in upper-case
/// UUID text, is the plaintext cut into chunks of `vaultChunkLength` bytes, each stored as
/// an AES-256-GCM box (nonce ‖ ciphertext ‖ tag) bound to this id and its own position.
struct VaultMedia {
    static constexpr qint64 vaultChunkLength = 262144;
    static constexpr qint64 vaultBoxOverhead = 28;

    QUuid id;
    /// Length of the plaintext in bytes.
    qint64 size = 0;

    bool operator==(const VaultMedia &) const = default;

    /// Seals the plain file `source` into a new vault file in `folder` (mode 0600) with the
    /// 32-byte `key`. Blocks the calling thread: run it on the thread pool. Stops before the
    /// next chunk when `cancel` is set (OperationCancelled). PairingFailure "视频文件为空或过大。",
    /// "无法保存视频文件。", "导入时原文件发生了变化。"; FileError and CryptoError pass through.
    /// The file is written under its partial name (VaultPartialFile) and takes its own name
    /// only once it is whole and synced; no partial vault file survives a failure.
    static VaultMedia store(const QString &source, const QString &folder, const QByteArray &key,
                            const std::optional<CancellationToken> &cancel = std::nullopt);
    /// The associated data of chunk `index` of the media `id`.
    static QByteArray chunkContext(const QUuid &id, qint64 index);
    /// Length on disk of a complete vault file holding `size` plaintext bytes.
    static qint64 vaultFileLength(qint64 size);
    /// The vault file's name in its folder.
    QString fileName() const;

    static VaultMedia fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

/// What is needed to read one vault video: its media, the folder that holds its vault
/// file and the 32-byte vault key.
struct VaultInput {
    VaultMedia media;
    QString folder{};
    QByteArray key{};

    bool operator==(const VaultInput &) const = default;
};

} // namespace kivora
