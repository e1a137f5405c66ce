#pragma once

#include <QByteArray>
#include <QString>

namespace kivora {
struct FileRecipient;
struct StudyFile;
} // namespace kivora

/// The sealed boxes of the family's local-network transfers: AES-GCM combined boxes (nonce
/// ‖ ciphertext ‖ tag) whose associated data is the UTF-8 of a context text, and the
/// HMAC-SHA256 proofs of the study-file upload's receipts. Pure: any thread, no state.
namespace kivora::FileTransferWire {

/// Plaintext length of one upload chunk (only a file's last chunk is shorter); also the step
/// of resume points.
inline constexpr qint64 chunkSize = 1'048'576;
/// What one seal adds: the 12-byte nonce and the 16-byte tag.
inline constexpr qint64 sealOverhead = 28;
/// The service type the computer's upload receiver is announced under.
inline constexpr const char serviceType[] = "_kivora-files._tcp";

/// Seals `plaintext` under `key` with a fresh random nonce; CryptoError for a key of a
/// length AES does not take. An empty plaintext gives a 28-byte box.
QByteArray seal(const QByteArray &plaintext, const QString &context, const QByteArray &key);
/// Opens a box made by `seal`; CryptoError for a box shorter than 28 bytes, a wrong key,
/// another context text or altered bytes.
QByteArray open(const QByteArray &box, const QString &context, const QByteArray &key);

/// `seal` without copying a large body: from `start` on, `box` holds 12 bytes of room, the
/// plaintext and 16 bytes of room, and becomes the box; bytes before `start` stay.
void sealInPlace(QByteArray &box, qsizetype start, const QString &context, const QByteArray &key);
/// `open` without copying: afterwards `box` is the plaintext. Fails as `open` does.
void openInPlace(QByteArray &box, const QString &context, const QByteArray &key);

/// The Base64 HMAC-SHA256 of the UTF-8 of `receipt` under `key` (44 characters).
QString proof(const QString &receipt, const QByteArray &key);
/// Whether `proof` is strict Base64 of exactly that code; false for anything else.
bool verifyProof(const QString &proof, const QString &receipt, const QByteArray &key);

/// "family/child/device/generation/file id/digest/size/offset": what a sealed chunk or a
/// receipt is bound to. The device field is empty for a recipient without one.
QString chunkContext(const FileRecipient &recipient, const StudyFile &file, qint64 offset);

/// The sealed length of a body of `remaining` plaintext bytes.
constexpr qint64 sealedLength(qint64 remaining)
{
    return remaining + sealOverhead * ((remaining + chunkSize - 1) / chunkSize);
}

} // namespace kivora::FileTransferWire
