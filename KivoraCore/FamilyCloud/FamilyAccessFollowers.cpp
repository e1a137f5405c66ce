#include "KivoraCore/FamilyCloud/FamilyAccessFollowers.h"

#include "KivoraCore/FamilyCloud/DeviceCacheRequests.h"
#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraPlatform/Crypto/Crypto.h"

namespace kivora {

namespace {

constexpr qsizetype playbackKeyBytes = 32;

bool keepsPlaybackKeyFor(const DeviceCacheRequests &requests, const QStringList &readers)
{
    return requests.playbackKey && requests.playbackKey->size() == playbackKeyBytes
        && requests.playbackMembers == readers;
}

} // namespace

QCoro::Task<void> FamilyAccessFollowers::keepPlaybackKey(Household household, HouseholdDevice device,
                                                         CloudZoneID control, QStringList readers)
{
    const QString name = QStringLiteral("video-cache-requests-") + DeviceZones::idText(household.id);
    std::optional<CloudRecord> stored = co_await m_pairing.record(name, control, m_pairing.database(control));
    DeviceCacheRequests requests{household.id, device.id, {}, std::nullopt, std::nullopt};
    if (stored) {
        requests = decodeRecordPayload<DeviceCacheRequests>(*stored);
        if (requests.family != household.id || requests.device != device.id)
            throw PairingFailure(QStringLiteral("视频缓存请求与设备不匹配。"));
        if (keepsPlaybackKeyFor(requests, readers))
            co_return;
    }
    requests.playbackKey = Crypto::randomBytes(playbackKeyBytes);
    requests.playbackMembers = readers;
    CloudRecord saved = stored.value_or(CloudRecord(QStringLiteral("KVVideoCacheRequests"), CloudRecordID(name, control)));
    setRecordPayload(saved, requests.toJson());
    co_await m_pairing.saveRecord(saved);
}

QCoro::Task<void> FamilyAccessFollowers::updateFileLibraryAccess(Household household, HouseholdChild child)
{
    co_await m_pairing.updateFileLibraryAccess(household, child.id);
}

} // namespace kivora
