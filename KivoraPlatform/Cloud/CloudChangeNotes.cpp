#include "KivoraPlatform/Cloud/CloudChangeNotes.h"

#include "KivoraPlatform/Cloud/CloudDate.h"
#include "KivoraPlatform/Cloud/CloudReadCache.h"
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
    if (m_cache) {
        if (const std::optional<unsigned> version = m_database.readSnapshotVersion())
            m_cache->keepFor(*version);
        else
            m_cache = nullptr;
    }
    noteZone(zone.owner, CloudDatabaseScope::Private, zone, false);
    const QStringList participants = acceptedParticipants(zone);
    for (const QString &participant : participants)
        noteZone(participant, CloudDatabaseScope::Shared, zone, false);

    // The owner's subscriptions of its private database, then those of the participants'
    // shared databases: two look-ups by key (one statement with OR and IN made SQLite build
    // temporary tables on every save).
    const double now = CloudDate::now().secondsSinceReferenceDate;
    for (const QString &type : recordTypes) {
        if (mayQueuePushes(zone, CloudDatabaseScope::Private, type)) {
            m_database
                .prepare("INSERT INTO pushes(account, scope, subscription, origin, created) SELECT account, scope, "
                         "id, ?, ? FROM subscriptions WHERE account = ? AND scope = ? AND type = ?")
                .bind(origin, now, zone.owner, int(CloudDatabaseScope::Private), type)
                .run();
            pushesLookedFor(zone, CloudDatabaseScope::Private, type);
        }
        if (participants.isEmpty() || !mayQueuePushes(zone, CloudDatabaseScope::Shared, type))
            continue;
        m_database
            .prepare("INSERT INTO pushes(account, scope, subscription, origin, created) "
                     "SELECT s.account, s.scope, s.id, ?, ? FROM participants p JOIN subscriptions s "
                     "ON s.account = p.account AND s.scope = ? WHERE p.zone = ? AND p.acceptance = ? AND s.type = ?")
            .bind(origin, now, int(CloudDatabaseScope::Shared), zone.id,
                  int(CloudShareParticipant::AcceptanceStatus::Accepted), type)
            .run();
        pushesLookedFor(zone, CloudDatabaseScope::Shared, type);
    }
    if (m_pushesQueued)
        m_database.prepare("DELETE FROM pushes WHERE created < ?").bind(now - cloudPushRetentionSeconds).run();
}

QStringList CloudChangeNotes::acceptedParticipants(const CloudZoneRow &zone)
{
    if (!m_cache)
        return m_access.acceptedParticipants(zone.id);
    if (std::optional<QStringList> known = m_cache->participants(zone.id))
        return *known;
    const QStringList participants = m_access.acceptedParticipants(zone.id);
    m_cache->rememberParticipants(zone.id, participants);
    return participants;
}

bool CloudChangeNotes::mayQueuePushes(const CloudZoneRow &zone, CloudDatabaseScope scope, const QString &recordType) const
{
    const std::optional<bool> known = m_cache ? m_cache->pushesFor(zone.id, scope, recordType) : std::nullopt;
    return known.value_or(true);
}

void CloudChangeNotes::pushesLookedFor(const CloudZoneRow &zone, CloudDatabaseScope scope, const QString &recordType)
{
    // One push per subscription found: none now means none for as long as the cache holds.
    const bool queued = m_database.changes() > 0;
    m_pushesQueued = m_pushesQueued || queued;
    if (m_cache)
        m_cache->rememberPushesFor(zone.id, scope, recordType, queued);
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
    // Nearly always the zone is noted already: an update by key, and an insert only when not.
    m_database
        .prepare("UPDATE database_changes SET seq = ?, deleted = ? WHERE account = ? AND scope = ? AND owner = ? AND zone = ?")
        .bind(sequence, deleted ? 1 : 0, account, int(scope), zone.owner, zone.name)
        .run();
    if (m_database.changes() > 0)
        return;
    m_database
        .prepare("INSERT INTO database_changes(account, scope, owner, zone, seq, deleted) VALUES (?, ?, ?, ?, ?, ?)")
        .bind(account, int(scope), zone.owner, zone.name, sequence, deleted ? 1 : 0)
        .run();
}

} // namespace kivora
