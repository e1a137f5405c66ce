#pragma once

#include "KivoraCore/Household/HouseholdAccessFollowers.h"

namespace kivora {

class FamilyPairing;

/// The followers every FamilyPairing of the program has: the video playback key of each
/// computer's control zone and each child's study-file access, written through `pairing`.
/// The parents' side runs them after it changed the parents or the computers' shares.
class FamilyAccessFollowers : public HouseholdAccessFollowers {
public:
    explicit FamilyAccessFollowers(FamilyPairing &pairing) : m_pairing(pairing) {}

    /// Reads "video-cache-requests-<household>" of `control` (a new "KVVideoCacheRequests"
    /// record for the household and `device` when missing) and, unless it already holds a
    /// 32-byte key for exactly `readers`, stores a fresh random 256-bit key with `readers`.
    /// PairingFailure "视频缓存请求与设备不匹配。" for a record of another household or
    /// computer; cloud failures pass through.
    QCoro::Task<void> keepPlaybackKey(Household household, HouseholdDevice device, CloudZoneID control,
                                      QStringList readers) override;
    /// FamilyPairing::updateFileLibraryAccess for `child`; its recipient is not needed here.
    QCoro::Task<void> updateFileLibraryAccess(Household household, HouseholdChild child) override;

private:
    FamilyPairing &m_pairing;
};

} // namespace kivora
