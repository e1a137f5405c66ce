#pragma once

#include "KivoraPlatform/Cloud/CloudRecord.h"
#include "KivoraPlatform/Cloud/CloudRecordID.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kivora {

/// The service's numeric error codes (the other platform's values).
enum class CloudErrorCode : int {
    InternalError = 1,
    PartialFailure = 2,
    NetworkUnavailable = 3,
    NetworkFailure = 4,
    ServiceUnavailable = 6,
    RequestRateLimited = 7,
    NotAuthenticated = 9,
    PermissionFailure = 10,
    UnknownItem = 11,
    ServerRecordChanged = 14,
    ServerRejectedRequest = 15,
    AssetFileNotFound = 16,
    ChangeTokenExpired = 21,
    BatchRequestFailed = 22,
    ZoneBusy = 23,
    QuotaExceeded = 25,
    ZoneNotFound = 26,
    LimitExceeded = 27,
    UserDeletedZone = 28,
};

/// A failure of a cloud operation, thrown by the operations and carried per item in results.
///
/// A service error carries the service's code, a retry-after delay in seconds when the
/// service asks for one, the server's record where one applies (14), and for a partial
/// failure (2) the error of each failed item. A local error (`isServiceError()` false) is a
/// failure of our own side, so callers can tell it from anything the service answered:
/// - the cloud folder cannot be opened, read or written: NetworkFailure (4);
/// - the cloud folder or its database was removed or replaced while in use:
///   NetworkUnavailable (3), until the same store is back in the folder;
/// - the database is damaged (`isDamagedStore()`): NetworkFailure (4) with a sentence to
///   show; CloudContainer::setAsideDamagedStore() is the way on.
class CloudError : public std::exception {
public:
    using ItemError = std::pair<CloudRecordID, CloudError>;

    CloudError(CloudErrorCode code, const QString &message);
    /// A failure of our own side; NetworkFailure (4) unless another code is given.
    static CloudError local(const QString &message, CloudErrorCode code = CloudErrorCode::NetworkFailure);
    /// The cloud folder's database is missing or is another store than the one opened.
    static CloudError storeUnavailable(const QString &folder);
    /// The cloud folder's database cannot be read as a database.
    static CloudError damagedStore();
    /// A partial failure (2) carrying each failed item's error.
    static CloudError partialFailure(std::vector<ItemError> itemErrors);

    CloudErrorCode code() const { return m_code; }
    int codeValue() const { return int(m_code); }
    QString message() const { return m_message; }
    bool isServiceError() const { return m_service; }
    bool isDamagedStore() const { return m_damagedStore; }
    /// The network or the service cannot be reached for now (NetworkUnavailable,
    /// NetworkFailure, ServiceUnavailable, RequestRateLimited, ZoneBusy): the same request
    /// may succeed later.
    bool isTransient() const;

    std::optional<double> retryAfterSeconds() const { return m_retryAfter; }
    void setRetryAfterSeconds(std::optional<double> seconds) { m_retryAfter = seconds; }

    /// The server's copy of the record, for ServerRecordChanged.
    const std::optional<CloudRecord> &serverRecord() const { return m_serverRecord; }
    void setServerRecord(const CloudRecord &record) { m_serverRecord = record; }

    /// The failed items of a partial failure, in the order of the request.
    const std::vector<ItemError> &partialErrorsByItem() const;
    /// The error of one item of a partial failure, when it failed.
    std::optional<CloudError> partialError(const CloudRecordID &id) const;

    const char *what() const noexcept override { return m_what.constData(); }

private:
    CloudErrorCode m_code;
    QString m_message;
    QByteArray m_what;
    bool m_service = true;
    bool m_damagedStore = false;
    std::optional<double> m_retryAfter;
    std::optional<CloudRecord> m_serverRecord;
    std::shared_ptr<const std::vector<ItemError>> m_itemErrors;
};

} // namespace kivora
