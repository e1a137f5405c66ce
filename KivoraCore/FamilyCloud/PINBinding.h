#pragma once

#include "KivoraPlatform/Cloud/CloudZoneID.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

/// Ties an admin PIN record to its place in the family cloud.
struct PINBinding {
    /// The name of the admin PIN record.
    QString scope;
    QString installation;
    /// The zone holding that record.
    CloudZoneID zone;
    std::optional<QUuid> householdID;

    bool operator==(const PINBinding &) const = default;
};

} // namespace kivora
