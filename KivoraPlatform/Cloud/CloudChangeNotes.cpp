#include "KivoraPlatform/Cloud/CloudChangeNotes.h"

#include "KivoraPlatform/Cloud/CloudDate.h"
#include "KivoraPlatform/Cloud/CloudSequence.h"
#include "KivoraPlatform/Cloud/CloudShareParticipant.h"
#include "KivoraPlatform/Cloud/CloudSqlite.h"

namespace kivora {

// Pushes are only a wake-up call; a process that was not running catches up from its
// change tokens, so old pushes are dropped after this many seconds.
constexpr double cloudPushRetentionSeconds = 600;

void CloudChangeNotes::recordsChanged(const CloudZoneRow &zone, const QSet<QString> &recordTypes,
                                      const QString &origin)
{
    noteZone(zone.owner, CloudDatabaseScope::Private, zone, false);
    for (const QString &participant : m_access.acceptedParticipants(zone.id))
        noteZone(participant, CloudDatabaseScope::Shared, zone, false);

    const double now = CloudDate::now().secondsSinceReferenceDate;
    for (const QString &type : recordTypes) {
        auto insert = m_database.prepare(
            "INSERT INTO pushes(account, scope, subscription, origin, created) "
            "SELECT s.account, s.scope, s.id, ?, ? FROM subscriptions s WHERE s.type = ? AND "
            "((s.scope = ? AND s.account = ?) OR (s.scope = ? AND s.account IN "
            "(SELECT account FROM participants WHERE zone = ? AND acceptance = ?)))");
        insert.bind(origin, now, type, int(CloudDatabaseScope::Private), zone.owner, int(CloudDatabaseScope::Shared),
                    zone.id, int(CloudShareParticipant::AcceptanceStatus::Accepted));
        insert.run();
        if (m_database.changes() > 0)
            m_pushesQueued = true;
    }
    if (m_pushesQueued)
        m_database.prepare("DELETE FROM pushes WHERE created < ?").bind(now - cloudPushRetentionSeconds).run();
}

void CloudChangeNotes::zoneChanged(const QString &account, CloudDatabaseScope scope, const CloudZoneRow &zone)
{
    noteZone(account, scope, zone, false);
}

void CloudChangeNotes::zoneGone(const QString &account, CloudDatabaseScope scope, const CloudZoneRow &zone)
{
    noteZone(account, scope, zone, true);
}

void CloudChangeNotes::noteZone(const QString &account, CloudDatabaseScope scope, const CloudZoneRow &zone,
                                bool deleted)
{
    const qint64 sequence = m_sequence.next();
    m_database
        .prepare("INSERT INTO database_changes(account, scope, owner, zone, seq, deleted) VALUES (?, ?, ?, ?, ?, ?) "
                 "ON CONFLICT(account, scope, owner, zone) DO UPDATE SET seq = excluded.seq, deleted = excluded.deleted")
        .bind(account, int(scope), zone.owner, zone.name, sequence, deleted ? 1 : 0)
        .run();
}

} // namespace kivora
