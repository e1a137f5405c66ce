#pragma once

#include "KivoraPlatform/Cloud/CloudDatabaseScope.h"
#include "KivoraPlatform/Cloud/CloudZoneAccess.h"

#include <QSet>
#include <QString>

namespace kivora {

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

    CloudSqlite &m_database;
    CloudZoneAccess &m_access;
    CloudSequence &m_sequence;
    bool m_pushesQueued = false;
};

} // namespace kivora
