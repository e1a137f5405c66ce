#pragma once

#include "KivoraPlatform/Cloud/CloudAccountStatus.h"
#include "KivoraPlatform/Cloud/CloudFault.h"

#include <QString>

#include <memory>
#include <optional>

namespace kivora {

class CloudStore;

/// Test hooks on a cloud folder: plant failures, delays and lost results for the next
/// operations of a kind, outdate every change token, switch an account's status. They act
/// through the store, so they reach every process on the folder. Built into the test
/// programs only (library KivoraCloudFaults).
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
    /// Every change token given so far fails with ChangeTokenExpired (21).
    void expireChangeTokens();
    void setAccountStatus(const QString &account, CloudAccountStatus status);
    /// Removes every planted fault.
    void clear();

private:
    std::unique_ptr<CloudStore> m_store;
};

} // namespace kivora
