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
    const QStringList participants = m_access.acceptedParticipants(zone.id);
    for (const QString &participant : participants)
        noteZone(participant, CloudDatabaseScope::Shared, zone, false);

    // The owner's subscriptions of its private database, then those of the participants'
    // shared databases: two look-ups by key (one statement with OR and IN made SQLite build
    // temporary tables on every save).
    const double now = CloudDate::now().secondsSinceReferenceDate;
    for (const QString &type : recordTypes) {
        m_database
            .prepare("INSERT INTO pushes(account, scope, subscription, origin, created) "
                     "SELECT account, scope, id, ?, ? FROM subscriptions WHERE account = ? AND scope = ? AND type = ?")
            .bind(origin, now, zone.owner, int(CloudDatabaseScope::Private), type)
            .run();
        if (m_database.changes() > 0)
            m_pushesQueued = true;
        if (participants.isEmpty())
            continue;
        m_database
            .prepare("INSERT INTO pushes(account, scope, subscription, origin, created) "
                     "SELECT s.account, s.scope, s.id, ?, ? FROM participants p JOIN subscriptions s "
                     "ON s.account = p.account AND s.scope = ? WHERE p.zone = ? AND p.acceptance = ? AND s.type = ?")
            .bind(origin, now, int(CloudDatabaseScope::Shared), zone.id,
                  int(CloudShareParticipant::AcceptanceStatus::Accepted), type)
            .run();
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
