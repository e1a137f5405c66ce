#pragma once

#include "KivoraPlatform/Cloud/CloudAccountStatus.h"
#include "KivoraPlatform/Cloud/CloudDatabaseScope.h"
#include "KivoraPlatform/Cloud/CloudZoneAccess.h"

#include <QHash>
#include <QString>

#include <optional>

namespace kivora {

/// What nearly every operation of the store looks up again: the caller's account status
/// with whether faults are planted, the zones it resolved, and for a change of records who
/// shares the zone and whether anyone subscribed to such changes. Kept between transactions
/// for as long as the store file's data version stays the one they were read at (any
/// commit to the file, by this connection or another process, changes it), or was carried
/// over a commit of this connection's that changed none of them.
class CloudReadCache {
public:
    struct AccountFacts {
        CloudAccountStatus status = CloudAccountStatus::CouldNotDetermine;
        bool faultsPlanted = false;
    };
    /// How a zone was asked for.
    struct ZoneQuestion {
        QString account;
        CloudDatabaseScope scope = CloudDatabaseScope::Private;
        QString ownerName;
        QString zoneName;
        CloudZoneAccess::Need need = CloudZoneAccess::Need::Read;

        bool operator==(const ZoneQuestion &) const = default;
    };

    /// Forgets everything when `version` is not the data version it was filled at.
    void keepFor(unsigned version);
    /// After this connection committed a change that alters none of the facts kept: what
    /// was kept at `before` (the data version the transaction began with) holds at `after`.
    void carryOver(unsigned before, unsigned after);

    std::optional<AccountFacts> account(const QString &name) const;
    void rememberAccount(const QString &name, AccountFacts facts);
    std::optional<CloudZoneRow> zone(const ZoneQuestion &question) const;
    void rememberZone(const ZoneQuestion &question, const CloudZoneRow &zone);
    /// The accounts that accepted the share of a zone (by its row id).
    std::optional<QStringList> participants(qint64 zone) const;
    void rememberParticipants(qint64 zone, const QStringList &accounts);
    /// Whether a change of records of `recordType` in `zone` queues pushes for the
    /// subscriptions of `scope` (the owner's private ones, or the participants' shared ones).
    std::optional<bool> pushesFor(qint64 zone, CloudDatabaseScope scope, const QString &recordType) const;
    void rememberPushesFor(qint64 zone, CloudDatabaseScope scope, const QString &recordType, bool queued);

private:
    unsigned m_version = 0;
    QHash<QString, AccountFacts> m_accounts;
    QHash<ZoneQuestion, CloudZoneRow> m_zones;
    QHash<qint64, QStringList> m_participants;
    QHash<QString, bool> m_pushes;
};

size_t qHash(const CloudReadCache::ZoneQuestion &question, size_t seed = 0);

} // namespace kivora
