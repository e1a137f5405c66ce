#pragma once

#include "KivoraCore/Household/Household.h"
#include "KivoraCore/Household/HouseholdChild.h"
#include "KivoraCore/Household/HouseholdDevice.h"
#include "KivoraPlatform/Cloud/CloudZoneID.h"

#include <QCoroTask>

#include <QStringList>

namespace kivora {

/// The records outside the household model that name who may read a child's or a
/// computer's data: a computer's video playback key with its reader list and each child's
/// study-file access. (The family chat's access is the household's own operation,
/// FamilyPairing::updateChatAccess, run after these.) The parents' side calls them after it
/// changed the parents or the computers' shares, so that every place names the same people.
/// Each operation writes only what changed; cloud failures pass through unchanged.
class HouseholdAccessFollowers {
public:
    virtual ~HouseholdAccessFollowers() = default;

    /// Keeps the playback key record of `device` in its control zone `control`, with
    /// `readers` (the creator, the computer's account, the second parent or "") stored as given.
    virtual QCoro::Task<void> keepPlaybackKey(Household household, HouseholdDevice device, CloudZoneID control,
                                              QStringList readers) = 0;
    /// Brings the study-file access of `child` in line with the current parents.
    virtual QCoro::Task<void> updateFileLibraryAccess(Household household, HouseholdChild child) = 0;
};

} // namespace kivora
