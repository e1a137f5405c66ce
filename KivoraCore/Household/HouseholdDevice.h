#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

/// One computer of the household, an element of the directory's `devices`. The first five
/// keys are required in its JSON; lists identify a device by `id`.
struct HouseholdDevice {
    /// The computer's installation id, from its device code; it names the computer's two
    /// zones "KVControl-<id>" and "KVActivity-<id>".
    QUuid id;
    /// The name the parent gave it.
    QString name;
    /// The cloud user record name the computer runs under.
    QString account{};
    /// Share addresses of its two zones under "control" and "activity", exactly as written
    /// (each must be a valid address); empty when the computer is added.
    QMap<QString, QString> links{};
    /// Taken over from the older single-child pairing.
    bool legacy = false;
    /// The Ed25519 public key with which the computer signs the backups it hands on, as the
    /// parents' side first found it published by the computer's account ("signingKey",
    /// Base64; left out while none). Kept for good once set: a key published later is not
    /// taken (refreshDeviceLinks).
    std::optional<QByteArray> signingKey{};

    static HouseholdDevice fromJson(const QJsonValue &value);
    /// Links as their JSON object of address strings; decoding refuses any value that is
    /// not a valid address (DecodingError).
    static QMap<QString, QString> linksFromJson(const QJsonValue &value);
    static QJsonValue linksToJson(const QMap<QString, QString> &links);
    QJsonValue toJson() const;

    bool operator==(const HouseholdDevice &) const = default;
};

} // namespace kivora
