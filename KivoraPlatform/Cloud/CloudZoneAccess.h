#pragma once

#include "KivoraPlatform/Cloud/CloudCaller.h"
#include "KivoraPlatform/Cloud/CloudDatabaseScope.h"
#include "KivoraPlatform/Cloud/CloudZoneID.h"

#include <QList>
#include <QString>

namespace kivora {

class CloudSqlite;

/// One stored zone as the store sees it: its row and its owner's account.
struct CloudZoneRow {
    qint64 id = 0;
    QString owner;
    QString name;
    /// The caller may change records in it (owner, or a read-write participant).
    bool writable = false;
    bool ownedByCaller = false;
    /// The change number at which this zone was made: a zone deleted and made again under
    /// the same name is another zone, whose change tokens the old zone's holders cannot use.
    qint64 incarnation = 0;
};

/// Who sees which zone. The private database holds the caller's own zones; the shared
/// database the zones of other owners whose share lists the caller as an accepted
/// participant. Everything else does not exist for the caller (ZoneNotFound, 26).
class CloudZoneAccess {
public:
    enum class Need { Read, Write };

    explicit CloudZoneAccess(CloudSqlite &database) : m_database(database) {}

    /// The zone `zoneID` names for `caller` in `scope`. Throws CloudError ZoneNotFound (26),
    /// or PermissionFailure (10) when writing is needed and the caller may only read.
    CloudZoneRow resolve(const CloudCaller &caller, CloudDatabaseScope scope, const CloudZoneID &zoneID, Need need);
    /// Every zone the caller sees in `scope`, as the caller names them.
    QList<CloudZoneID> visibleZones(const CloudCaller &caller, CloudDatabaseScope scope);
    /// The accounts that accepted the share of `zone`.
    QStringList acceptedParticipants(qint64 zone);
    /// The id under which `caller` knows `zone`.
    static CloudZoneID zoneIDFor(const CloudCaller &caller, const CloudZoneRow &zone);

private:
    CloudSqlite &m_database;
};

} // namespace kivora
