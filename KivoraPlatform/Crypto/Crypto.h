#pragma once

#include "KivoraPlatform/Crypto/CryptoError.h"

#include <QByteArray>

#include <optional>

/// Primitives over OpenSSL's libcrypto. Every failure throws `CryptoError`;
/// no function returns a partial or unchecked result.
namespace kivora::Crypto {

inline constexpr qsizetype aesKeyLength = 32;   ///< AES-256
inline constexpr qsizetype aes128KeyLength = 16;
inline constexpr qsizetype gcmNonceLength = 12;
inline constexpr qsizetype gcmTagLength = 16;
inline constexpr qsizetype sha256Length = 32;
inline constexpr qsizetype ed25519KeyLength = 32;       ///< private seed and public key alike
inline constexpr qsizetype ed25519SignatureLength = 64;

/// AES-256-GCM in the combined box form: nonce(12) ‖ ciphertext ‖ tag(16).
/// Without `nonce` a fresh random one is taken; pass one only for known-answer tests,
/// since reusing a nonce with the same key breaks the cipher.
QByteArray sealAesGcm(const QByteArray &plaintext, const QByteArray &key,
                      const QByteArray &associatedData = {},
                      const std::optional<QByteArray> &nonce = std::nullopt);

/// Opens a box made by `sealAesGcm`. Throws on a wrong key length, a box shorter than
/// nonce and tag, or a tag that does not match the key, ciphertext and associated data.
QByteArray openAesGcm(const QByteArray &box, const QByteArray &key,
                      const QByteArray &associatedData = {});

/// Opens a box made by `sealAesGcm` into `plaintext`, which holds `box.size()` − 28 bytes and
/// does not overlap the box. Throws as `openAesGcm` does; on a failed tag `plaintext` is
/// zeroed, so none of an unauthenticated box's bytes stay there.
void openAesGcmInto(const QByteArray &box, char *plaintext, const QByteArray &key, const QByteArray &associatedData);

/// Seals in place, for large bodies: from `start` on, `box` holds 12 bytes of room, the
/// plaintext, then 16 bytes of room; afterwards those bytes are the combined box. Bytes before
/// `start` (a frame's header) are left alone. Throws as `sealAesGcm` does.
void sealAesGcmInPlace(QByteArray &box, qsizetype start, const QByteArray &key, const QByteArray &associatedData);

/// Opens a combined box in place: afterwards `box` holds just the plaintext. Throws as
/// `openAesGcm` does; `box` is then unspecified.
void openAesGcmInPlace(QByteArray &box, const QByteArray &key, const QByteArray &associatedData);

/// The same box under AES-128-GCM, for peers whose key is 16 bytes; always a fresh nonce.
QByteArray sealAes128Gcm(const QByteArray &plaintext, const QByteArray &key, const QByteArray &associatedData);
QByteArray openAes128Gcm(const QByteArray &box, const QByteArray &key, const QByteArray &associatedData);

QByteArray hmacSha256(const QByteArray &key, const QByteArray &message);

QByteArray sha256(const QByteArray &data);

/// PBKDF2 with HMAC-SHA256; `iterations` and `length` must be at least 1.
QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length);

/// The Ed25519 public key of the 32-byte private key `seed`.
QByteArray ed25519PublicKey(const QByteArray &seed);
/// The 64-byte Ed25519 signature of `message` under the 32-byte private key `seed`.
QByteArray ed25519Sign(const QByteArray &seed, const QByteArray &message);
/// Whether `signature` is a valid Ed25519 signature of `message` under `publicKey`. A key
/// or signature of the wrong length, or a key that is no curve point, verifies nothing:
/// false, never a throw.
bool ed25519Verify(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature);

/// Bytes from the operating system's secure random source.
QByteArray randomBytes(qsizetype count);

/// Compares in time independent of where the contents differ; different lengths are unequal.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

} // namespace kivora::Crypto
