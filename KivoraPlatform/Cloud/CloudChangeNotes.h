#pragma once

#include "KivoraPlatform/Cloud/CloudDatabaseScope.h"
#include "KivoraPlatform/Cloud/CloudZoneAccess.h"

#include <QSet>
#include <QString>

namespace kivora {

class CloudSqlite;

/// Writes what a change means for others, inside the changing transaction: the database
/// change feeds of every account that sees the zone, and the silent pushes of their
/// subscriptions.
class CloudChangeNotes {
public:
    CloudChangeNotes(CloudSqlite &database, CloudZoneAccess &access) : m_database(database), m_access(access) {}

    /// Records of `recordTypes` changed in `zone` by the process `origin`.
    void recordsChanged(const CloudZoneRow &zone, const QSet<QString> &recordTypes, qint64 sequence,
                        const QString &origin);
    /// `zone` appeared (or changed) in `account`'s database `scope`.
    void zoneChanged(const QString &account, CloudDatabaseScope scope, const CloudZoneRow &zone, qint64 sequence);
    /// `zone` was deleted, or is no longer shared with `account`.
    void zoneGone(const QString &account, CloudDatabaseScope scope, const CloudZoneRow &zone, qint64 sequence);

    /// Whether any push was queued since this object was made.
    bool pushesQueued() const { return m_pushesQueued; }

private:
    void noteZone(const QString &account, CloudDatabaseScope scope, const CloudZoneRow &zone, qint64 sequence,
                  bool deleted);

    CloudSqlite &m_database;
    CloudZoneAccess &m_access;
    bool m_pushesQueued = false;
};

} // namespace kivora
