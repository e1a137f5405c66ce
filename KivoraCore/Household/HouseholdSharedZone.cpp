/*
 * Finds a zone in the shared database by name alone, for when its owner is not known;
 * pairedEndpoint takes the owner from the result.
 */
#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/Foundation/KivoraError.h"

namespace kivora {

QCoro::Task<std::optional<CloudZoneID>> FamilyPairing::sharedZone(QString name)
{
    // Every page from the start: a zone reported changed and later deleted does not count.
    QList<CloudZoneID> zones;
    QByteArray token;
    bool moreComing = true;
    while (moreComing) {
        const CloudDatabaseChanges page = co_await m_container.sharedDatabase().fetchDatabaseChanges(token);
        for (const CloudZoneID &zone : page.changedZones) {
            if (zone.zoneName == name && !zones.contains(zone))
                zones.append(zone);
        }
        for (const CloudZoneID &zone : page.deletedZones)
            zones.removeAll(zone);
        // Makes the next request continue after this page instead of fetching the first one again.
        token = page.changeToken;
        moreComing = page.moreComing;
    }
    // Zones of different owners can share one name, so two matches throw rather than pick one.
    if (zones.size() > 1)
        throw PairingFailure(QStringLiteral("发现多个家庭邀请，请重新打开目标家庭的邀请。"));
    co_return zones.isEmpty() ? std::nullopt : std::optional<CloudZoneID>(zones.first());
}

} // namespace kivora
