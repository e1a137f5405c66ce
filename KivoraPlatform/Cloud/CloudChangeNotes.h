#pragma once

#include "KivoraPlatform/Cloud/CloudDatabaseScope.h"
#include "KivoraPlatform/Cloud/CloudZoneAccess.h"

#include <QSet>
#include <QString>

namespace kivora {

class CloudReadCache;
class CloudSequence;
class CloudSqlite;

/// Writes what a change means for others, inside the changing transaction: the database
/// change feeds of every account that sees the zone (each entry with a change number of its
/// own, so that paging never splits or skips a group), and the silent pushes of their
/// subscriptions.
class CloudChangeNotes {
public:
    CloudChangeNotes(CloudSqlite &database, CloudZoneAccess &access, CloudSequence &sequence)
        : m_database(database), m_access(access), m_sequence(sequence)
    {
    }

    /// From now on, who shares a zone and whether anyone subscribed to its changes are
    /// looked up in `cache` (by the data version the transaction began with). Only for a
    /// transaction that changed neither shares nor subscriptions.
    void useCache(CloudReadCache &cache) { m_cache = &cache; }

    /// Records of `recordTypes` changed in `zone` by the container `origin`.
    void recordsChanged(const CloudZoneRow &zone, const QSet<QString> &recordTypes, const QString &origin);
    /// `zone` appeared (or changed) in `account`'s database `scope`.
    void zoneChanged(const QString &account, CloudDatabaseScope scope, const CloudZoneRow &zone);
    /// `zone` was deleted, or is no longer shared with `account`.
    void zoneGone(const QString &account, CloudDatabaseScope scope, const CloudZoneRow &zone);

    /// Whether any push was queued since this object was made.
    bool pushesQueued() const { return m_pushesQueued; }

private:
    void noteZone(const QString &account, CloudDatabaseScope scope, const CloudZoneRow &zone, bool deleted);
    QStringList acceptedParticipants(const CloudZoneRow &zone);
    /// Whether pushes may be queued for such a change: false when the cache knows none are.
    bool mayQueuePushes(const CloudZoneRow &zone, CloudDatabaseScope scope, const QString &recordType) const;
    void pushesLookedFor(const CloudZoneRow &zone, CloudDatabaseScope scope, const QString &recordType);

    CloudSqlite &m_database;
    CloudZoneAccess &m_access;
    CloudSequence &m_sequence;
    CloudReadCache *m_cache = nullptr;
    bool m_pushesQueued = false;
};

} // namespace kivora
