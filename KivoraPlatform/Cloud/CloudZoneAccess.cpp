/*
 * Decides which zones an account reaches by querying the zones and participants tables on each
 * call. resolve turns a zone id in the caller's terms into a stored row or throws, and
 * visibleZones lists zones by the same ownership and acceptance rules. zoneIDFor goes the other
 * way, from a stored row back to the caller's name for it.
 */
#include "KivoraPlatform/Cloud/CloudZoneAccess.h"

#include "KivoraPlatform/Cloud/CloudError.h"
#include "KivoraPlatform/Cloud/CloudShareParticipant.h"
#include "KivoraPlatform/Cloud/CloudSqlite.h"

namespace kivora {

CloudZoneRow CloudZoneAccess::resolve(const CloudCaller &caller, CloudDatabaseScope scope,
                                      const CloudZoneID &zoneID, Need need)
{
    // Made only when thrown: resolving is on every record operation's path.
    const auto notFound = [] { return CloudError(CloudErrorCode::ZoneNotFound, QStringLiteral("Zone not found")); };
    const QString owner = caller.accountFromCaller(zoneID.ownerName);
    const bool own = owner == caller.account;
    // Refuses both mismatches: a caller's own zone asked for through the shared scope, and another
    // owner's zone asked for through the private one.
    if (own != (scope == CloudDatabaseScope::Private))
        throw notFound();
    CloudZoneRow zone;
    {
        auto select = m_database.prepare("SELECT id, incarnation FROM zones WHERE owner = ? AND name = ?");
        select.bind(owner, zoneID.zoneName);
        if (!select.next())
            throw notFound();
        // Both flags start as `own`, so a participant's row stays read-only until the permission
        // is read below.
        zone = {select.integer(0), owner, zoneID.zoneName, own, own, select.integer(1)};
    }
    if (own)
        return zone;
    auto participant = m_database.prepare(
        "SELECT permission FROM participants WHERE zone = ? AND account = ? AND acceptance = ?");
    participant.bind(zone.id, caller.account, int(CloudShareParticipant::AcceptanceStatus::Accepted));
    // A missing zone and a share not accepted give the same error, so the caller cannot tell that
    // the zone exists.
    if (!participant.next())
        throw notFound();
    zone.writable = participant.integer(0) == int(CloudShareParticipant::Permission::ReadWrite);
    // Checked after acceptance, so PermissionFailure reaches only callers who may already read the
    // zone.
    if (need == Need::Write && !zone.writable)
        throw CloudError(CloudErrorCode::PermissionFailure, QStringLiteral("Read-only participant"));
    return zone;
}

QList<CloudZoneID> CloudZoneAccess::visibleZones(const CloudCaller &caller, CloudDatabaseScope scope)
{
    QList<CloudZoneID> zones;
    if (scope == CloudDatabaseScope::Private) {
        auto select = m_database.prepare("SELECT name FROM zones WHERE owner = ? ORDER BY name");
        select.bind(caller.account);
        // The one-argument id carries the placeholder owner, which marks the zone as the caller's
        // own.
        while (select.next())
            zones.append(CloudZoneID(select.text(0)));
        return zones;
    }
    auto select = m_database.prepare(
        "SELECT zones.name, zones.owner FROM participants JOIN zones ON zones.id = participants.zone "
        "WHERE participants.account = ? AND participants.acceptance = ? ORDER BY zones.owner, zones.name");
    select.bind(caller.account, int(CloudShareParticipant::AcceptanceStatus::Accepted));
    while (select.next())
        zones.append(CloudZoneID(select.text(0), select.text(1)));
    return zones;
}

QStringList CloudZoneAccess::acceptedParticipants(qint64 zone)
{
    QStringList accounts;
    auto select = m_database.prepare("SELECT account FROM participants WHERE zone = ? AND acceptance = ?");
    select.bind(zone, int(CloudShareParticipant::AcceptanceStatus::Accepted));
    while (select.next())
        accounts.append(select.text(0));
    return accounts;
}

CloudZoneID CloudZoneAccess::zoneIDFor(const CloudCaller &caller, const CloudZoneRow &zone)
{
    return {zone.name, caller.nameForCaller(zone.owner)};
}

} // namespace kivora
