/*
 * Both calls are forwarded to the FamilyPairing held by reference, with the household device and
 * child cut down to their ids, so that object must outlive every task started here.
 */
#include "KivoraCore/FamilyCloud/FamilyAccessFollowers.h"

#include "KivoraCore/FamilyCloud/FamilyPairing.h"

namespace kivora {

QCoro::Task<void> FamilyAccessFollowers::keepPlaybackKey(Household household, HouseholdDevice device,
                                                         CloudZoneID control, QStringList readers)
{
    co_await m_pairing.ensurePlaybackKey(household.id, device.id, control, readers);
}

QCoro::Task<void> FamilyAccessFollowers::updateFileLibraryAccess(Household household, HouseholdChild child)
{
    co_await m_pairing.updateFileLibraryAccess(household, child.id);
}

} // namespace kivora
