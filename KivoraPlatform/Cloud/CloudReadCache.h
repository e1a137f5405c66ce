#pragma once

#include "KivoraPlatform/Cloud/CloudAccountStatus.h"
#include "KivoraPlatform/Cloud/CloudDatabaseScope.h"
#include "KivoraPlatform/Cloud/CloudZoneAccess.h"

#include <QHash>
#include <QString>

#include <optional>

namespace kivora {

/// What nearly every read of the store looks up again: the caller's account status with
/// whether faults are planted, and the zones it resolved. Kept between read transactions
/// for as long as the store file's data version stays the one they were read at (any
/// commit to the file, by this connection or another process, changes it).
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

    std::optional<AccountFacts> account(const QString &name) const;
    void rememberAccount(const QString &name, AccountFacts facts);
    std::optional<CloudZoneRow> zone(const ZoneQuestion &question) const;
    void rememberZone(const ZoneQuestion &question, const CloudZoneRow &zone);

private:
    unsigned m_version = 0;
    QHash<QString, AccountFacts> m_accounts;
    QHash<ZoneQuestion, CloudZoneRow> m_zones;
};

size_t qHash(const CloudReadCache::ZoneQuestion &question, size_t seed = 0);

} // namespace kivora
