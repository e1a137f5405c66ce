#pragma once

#include "KivoraPlatform/Cloud/CloudZoneID.h"

#include <QByteArray>
#include <QList>

namespace kivora {

/// One answer to "which zones of this database changed since that token".
struct CloudDatabaseChanges {
    QList<CloudZoneID> changedZones;
    /// Zones deleted, or no longer shared with the caller.
    QList<CloudZoneID> deletedZones;
    QByteArray changeToken;
    bool moreComing = false;
};

} // namespace kivora
