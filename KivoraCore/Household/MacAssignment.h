#pragma once

#include "KivoraCore/Household/ChildBackup.h"
#include "KivoraCore/Household/HouseholdChild.h"
#include "KivoraPlatform/Cloud/CloudZoneID.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

/// One household child assigned to this computer, as read from its control zone. Held in
/// memory only.
struct MacAssignment {
    /// The household id.
    QUuid family;
    HouseholdChild child;
    /// The backup the computer starts the child's current generation from, when offered.
    /// Only FamilyPairing::macAssignments fills it, from a withdrawal or parents-confirmed
    /// record whose digest the file matched: ChildProfiles::apply signs its wallet events
    /// with this computer's ledger key.
    std::optional<ChildBackup> seed;
    /// Still waiting for the parents to confirm the backup on offer.
    bool awaitingConfirmedSeed = false;
    /// This computer's activity zone, where the child's reports go.
    CloudZoneID activity;

    /// Whether the device zones belong to another cloud account than the one this
    /// computer runs under: any owner name but the current-user placeholder.
    bool isSharedZone() const { return !activity.isOwnedByCurrentUser(); }
    /// The owner name of the device zones.
    const QString &zoneOwner() const { return activity.ownerName; }
};

} // namespace kivora
