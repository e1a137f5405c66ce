#pragma once

#include <QByteArray>
#include <QJsonValue>

namespace kivora {

/// The salt and PBKDF2-HMAC-SHA256 digest of a PIN, as carried in records (a parent's
/// PIN reset command among them). Lengths are not checked here: whoever installs or
/// matches a verifier checks that the salt has 16 bytes and the digest 32.
struct PINVerifier {
    QByteArray salt;
    QByteArray digest;

    static PINVerifier fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const PINVerifier &) const = default;
};

} // namespace kivora
