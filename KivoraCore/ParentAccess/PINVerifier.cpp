/*
 * Derives salted digests from secrets and checks later entries against them. make draws a salt and
 * passes it to digestOf, and digestMatches repeats that derivation with the stored salt;
 * validating and matches add the PIN format rule on top. The async forms run the same functions on
 * the thread pool, so results and exceptions are the same.
 */
#include "KivoraCore/ParentAccess/PINVerifier.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/ParentAccess/RunOffThread.h"
#include "KivoraPlatform/Crypto/Crypto.h"

#include <algorithm>

namespace kivora {

bool PINVerifier::isAcceptablePIN(const QString &pin)
{
    // Counting bytes is enough because only one-byte digits pass: two full-width digits make six
    // bytes and get through the size test, but fail the digit test below.
    const QByteArray bytes = pin.toUtf8();
    if (bytes.size() < 4 || bytes.size() > 6)
        return false;
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return c >= '0' && c <= '9'; });
}

PINVerifier PINVerifier::make(const QString &secret)
{
    QByteArray salt;
    try {
        salt = Crypto::randomBytes(saltLength);
    } catch (const Crypto::CryptoError &) {
        throw PairingFailure(QStringLiteral("无法安全生成 PIN，请重试。"));
    }
    // Stays outside the try block because digestOf turns crypto errors into its own sentence.
    QByteArray digest = digestOf(secret, salt);
    return {std::move(salt), std::move(digest)};
}

PINVerifier PINVerifier::validating(const QString &pin)
{
    if (!isAcceptablePIN(pin))
        throw PairingFailure(QStringLiteral("请输入 4–6 位数字 PIN。"));
    return make(pin);
}

QFuture<PINVerifier> PINVerifier::makeAsync(const QString &secret)
{
    // The secret is captured by value, as the work may run after the caller's string is gone.
    return runOffThread([secret] { return make(secret); });
}

QFuture<PINVerifier> PINVerifier::validatingAsync(const QString &pin)
{
    return runOffThread([pin] { return validating(pin); });
}

QByteArray PINVerifier::digestOf(const QString &text, const QByteArray &salt)
{
    try {
        return Crypto::pbkdf2Sha256(text.toUtf8(), salt, iterations, int(digestLength));
    } catch (const Crypto::CryptoError &) {
        throw PairingFailure(QStringLiteral("PIN 校验失败，请重试。"));
    }
}

bool PINVerifier::isWellFormed() const
{
    return salt.size() == saltLength && digest.size() == digestLength;
}

bool PINVerifier::matches(const QString &pin) const
{
    // Tested before the PIN's form, so a damaged record is reported as damage whatever was typed,
    // rather than as a mismatch.
    if (!isWellFormed())
        throw PairingFailure(QStringLiteral("PIN 校验数据损坏。"));
    if (!isAcceptablePIN(pin))
        return false;
    return digestMatches(pin);
}

QFuture<bool> PINVerifier::matchesAsync(const QString &pin) const
{
    // Copies the whole verifier, so the caller may change or destroy its own while the derivation
    // runs.
    return runOffThread([verifier = *this, pin] { return verifier.matches(pin); });
}

bool PINVerifier::digestMatches(const QString &text) const
{
    // Unlike matches, this takes text of any form, which recovery answers need, and a digest of
    // the wrong length costs no derivation.
    if (digest.size() != digestLength)
        return false;
    return Crypto::constantTimeEquals(digestOf(text, salt), digest);
}

PINVerifier PINVerifier::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QByteArray>("salt"), json.required<QByteArray>("digest")};
}

QJsonValue PINVerifier::toJson() const
{
    return Json::ObjectWriter().set("salt", salt).set("digest", digest).object();
}

} // namespace kivora
