// An older computer under another account than its parent joins its household device zones
// through the invitations the parent left in the older family zone, without new ones.

#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"

namespace kivora {

QCoro::Task<void> FamilyPairing::acceptUpgradeLinks(FamilyStatus status, QUuid installation)
{
    if (status.sameAccount || !status.receipt || !status.pinBinding)
        co_return;
    const CloudZoneID olderZone(QStringLiteral("FamilyControl"), status.pinBinding->zone.ownerName);
    const QString name = QStringLiteral("upgrade-") + uuidText(installation);
    const std::optional<CloudRecord> upgrade = co_await record(name, olderZone, database(olderZone));
    if (!upgrade)
        co_return;
    const QMap<QString, QString> links = HouseholdDevice::linksFromJson(recordPayloadJson(*upgrade));
    for (const QString &address : links) {
        const CloudShareMetadata metadata = co_await m_container.fetchShareMetadata(QUrl(address));
        co_await acceptHouseholdShare(metadata, false, installation);
    }
}

} // namespace kivora
