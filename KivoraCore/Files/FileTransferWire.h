#pragma once

#include <QByteArray>
#include <QString>

/// The sealed boxes of the family's local-network transfers: AES-GCM combined boxes (nonce
/// ‖ ciphertext ‖ tag) whose associated data is the UTF-8 of a context text.
namespace kivora::FileTransferWire {

/// Seals `plaintext` under `key` with a fresh random nonce; CryptoError for a key of a
/// length AES does not take. An empty plaintext gives a 28-byte box.
QByteArray seal(const QByteArray &plaintext, const QString &context, const QByteArray &key);
/// Opens a box made by `seal`; CryptoError for a box shorter than 28 bytes, a wrong key,
/// another context text or altered bytes.
QByteArray open(const QByteArray &box, const QString &context, const QByteArray &key);

} // namespace kivora::FileTransferWire
