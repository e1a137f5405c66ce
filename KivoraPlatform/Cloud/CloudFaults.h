#pragma once

#include "KivoraPlatform/Cloud/CloudAccountStatus.h"
#include "KivoraPlatform/Cloud/CloudFault.h"

#include <QString>

#include <memory>
#include <optional>

namespace kivora {

class CloudStore;

/// Test hooks on a cloud folder: plant failures, delays and lost results for the next
/// operations of a kind, failures of one record inside an answer, a zone that one account
/// lost, outdate every change token, switch an account's status. They act through the
/// store, so they reach every process on the folder. Every hook takes an account to plant
/// the fault for that account only (none: every account). Built into the test programs only
/// (library KivoraCloudFaults).
///
/// Calls are synchronous: tests call them between operations.
class CloudFaults {
public:
    explicit CloudFaults(const QString &folder);
    ~CloudFaults();

    /// The next `count` operations of `operation` fail with `code` (and retry-after).
    void failNext(CloudOperation operation, CloudErrorCode code, int count = 1,
                  std::optional<double> retryAfterSeconds = std::nullopt,
                  std::optional<QString> account = std::nullopt);
    /// The next `count` answers of `operation` lose their first result and every second one.
    void dropResults(CloudOperation operation, int count = 1, std::optional<QString> account = std::nullopt);
    /// The next `count` operations of `operation` wait `milliseconds` before they run.
    void delayNext(CloudOperation operation, int milliseconds, int count = 1,
                   std::optional<QString> account = std::nullopt);
    /// In the next `count` answers of `operation` (FetchRecords, ModifyRecords or ZoneChanges) that hold
    /// the record `recordName`, that record's own result is an error with `code` and
    /// retry-after (inside the partial failure); a modification leaves it unwritten, and an
    /// atomic one fails its zone with BatchRequestFailed (22) as for any failed record.
    void failRecord(CloudOperation operation, const QString &recordName, CloudErrorCode code,
                    std::optional<double> retryAfterSeconds = std::nullopt, int count = 1,
                    std::optional<QString> account = std::nullopt);
    /// Until clear(), every use by `account` of the zone `zoneName` owned by the account
    /// `zoneOwner` fails with `code` (for example NotAuthenticated 9, PermissionFailure 10,
    /// ZoneNotFound 26 or UserDeletedZone 28: a binding that account lost). Inside a fetch
    /// or a modification each record of that zone fails with it.
    void failZone(const QString &account, const QString &zoneOwner, const QString &zoneName, CloudErrorCode code);
    /// In the next `count` modifications, a record refused with ServerRecordChanged (14)
    /// comes back without the server's record.
    void omitServerRecords(int count = 1, std::optional<QString> account = std::nullopt);
    /// Every change token given so far fails with ChangeTokenExpired (21).
    void expireChangeTokens();
    void setAccountStatus(const QString &account, CloudAccountStatus status);
    /// Removes every planted fault.
    void clear();

private:
    std::unique_ptr<CloudStore> m_store;
};

} // namespace kivora
