#pragma once

#include "KivoraCore/Household/HouseholdDevice.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

/// The payload of the household's own record ("KVHousehold" named "household"): its id,
/// its name and its computers in stored order. All three keys are required.
struct Directory {
    QUuid id;
    QString name;
    QList<HouseholdDevice> devices;

    /// The signing key the parents hold for computer `device`; none for a computer that is
    /// not listed or has published none yet.
    std::optional<QByteArray> signingKey(const QUuid &device) const;

    static Directory fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const Directory &) const = default;
};

} // namespace kivora
