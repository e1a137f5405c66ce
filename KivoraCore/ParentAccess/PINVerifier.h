#pragma once

#include <QByteArray>
#include <QFuture>
#include <QJsonValue>
#include <QString>

namespace kivora {

/// The salt and PBKDF2-HMAC-SHA256 digest of a secret: a parent or child PIN, or a
/// recovery answer. Records carry it as {"salt": Base64, "digest": Base64}.
///
/// One derivation costs 600,000 HMAC rounds (about a quarter of a second): code on the
/// GUI thread uses the `…Async` forms, which derive on the global thread pool. Every
/// failure is a `PairingFailure` carrying one sentence.
struct PINVerifier {
    static constexpr int iterations = 600'000;
    static constexpr qsizetype saltLength = 16;
    static constexpr qsizetype digestLength = 32;

    QByteArray salt;
    QByteArray digest;

    /// 4 to 6 UTF-8 bytes, each an ASCII digit.
    static bool isAcceptablePIN(const QString &pin);

    /// A verifier of any text (PINs and recovery answers) under 16 fresh random bytes of salt.
    static PINVerifier make(const QString &secret);
    /// `make` for a PIN of the acceptable form; refuses any other with "请输入 4–6 位数字 PIN。".
    static PINVerifier validating(const QString &pin);
    static QFuture<PINVerifier> makeAsync(const QString &secret);
    static QFuture<PINVerifier> validatingAsync(const QString &pin);

    /// PBKDF2-HMAC-SHA256 of the text's UTF-8 bytes with `salt`: 32 bytes.
    static QByteArray digestOf(const QString &text, const QByteArray &salt);

    /// A 16-byte salt and a 32-byte digest.
    bool isWellFormed() const;

    /// Whether `pin` is the secret. Throws "PIN 校验数据损坏。" for a verifier that is not
    /// well-formed; a PIN of the wrong form is refused without deriving anything.
    bool matches(const QString &pin) const;
    QFuture<bool> matchesAsync(const QString &pin) const;

    /// Derives the digest of `text` with this salt and compares it with `digest` in
    /// constant time; a stored digest of another length never matches.
    bool digestMatches(const QString &text) const;

    static PINVerifier fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const PINVerifier &) const = default;
};

} // namespace kivora
