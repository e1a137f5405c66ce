#pragma once

#include "KivoraPlatform/Cloud/CloudDatabaseChanges.h"
#include "KivoraPlatform/Cloud/CloudDatabaseScope.h"
#include "KivoraPlatform/Cloud/CloudError.h"
#include "KivoraPlatform/Cloud/CloudModifyResult.h"
#include "KivoraPlatform/Cloud/CloudRecord.h"
#include "KivoraPlatform/Cloud/CloudSubscription.h"
#include "KivoraPlatform/Cloud/CloudZoneChanges.h"
#include "KivoraPlatform/Cloud/CloudZoneID.h"

#include <QCoroTask>

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>
#include <type_traits>

namespace kivora {

class CloudSession;

/// The failure fetchRecord() gives when the service's answer has no result for its record.
CloudError cloudDatabaseMissingResult();

/// One database of the container's account: its private database (its own zones) or its
/// shared database (zones of other owners it accepted).
///
/// Every operation is a coroutine that never makes the caller's thread wait for another
/// process: the store's work runs at once on that thread where it can (reads, modifications
/// of records without asset files), otherwise on the container's worker thread, and the
/// caller resumes on its own thread. Failures are thrown as CloudError; failures of
/// single records come back as values inside the results. A handle is cheap to copy and
/// keeps what it needs alive while an operation runs.
///
/// Awaiting: await an operation directly, as in `CloudRecord record = co_await
/// container.privateDatabase().fetchRecord({name, zone});`. Every operation takes its
/// arguments by value and starts at once, and the interface's value types have
/// constructors, so the handle, the arguments (braced ones too) and the task may all be
/// temporaries of the co_await expression. What g++ 12 gets wrong there is the caller's own
/// code: a lambda with captures, or a braced temporary of an aggregate (a struct without
/// constructors), inside a co_await expression is destroyed twice; a braced list ({a, b} for
/// a QList) does not compile. Put those in a named variable first. The single-record forms
/// (fetchRecord, saveRecord) need no list.
class CloudDatabase {
public:
    CloudDatabase(std::shared_ptr<CloudSession> session, CloudDatabaseScope scope);

    CloudDatabaseScope databaseScope() const { return m_scope; }

    // Records. A missing record fails with UnknownItem (11), a zone the caller does not see
    // with ZoneNotFound (26). `desiredKeys` none gives every field, an empty list none.
    QCoro::Task<CloudRecord> fetchRecord(CloudRecordID id, std::optional<QStringList> desiredKeys = std::nullopt);
    QCoro::Task<CloudRecordResults> fetchRecords(QList<CloudRecordID> ids,
                                                 std::optional<QStringList> desiredKeys = std::nullopt);
    /// fetchRecords() run on the container's worker, whose answer `read` checks and decodes
    /// there too (CloudSession::performThenRead): for answers that take work to read, so
    /// that the caller's thread only waits. `read` gets the results and must use nothing but
    /// them and what it holds; what it throws reaches the caller as it was thrown. Defined
    /// in CloudDatabaseReads.h.
    template <typename Read>
    QCoro::Task<std::invoke_result_t<Read &, CloudRecordResults>>
    fetchRecordsThenRead(QList<CloudRecordID> ids, std::optional<QStringList> desiredKeys, Read read);
    /// Saves and deletes in one transaction. Failures of single records come back in the
    /// results (their partialFailure() is the 2 that holds them); an atomic modification
    /// applies nothing when one fails and reports BatchRequestFailed (22) for the others.
    /// A failure of the whole request is thrown.
    QCoro::Task<CloudModifyResult> modifyRecords(QList<CloudRecord> saves, QList<CloudRecordID> deletions,
                                                 CloudSavePolicy policy = CloudSavePolicy::IfServerRecordUnchanged,
                                                 bool atomic = true);
    /// One record, saved if the server's copy is unchanged; its own failure is thrown.
    QCoro::Task<CloudRecord> saveRecord(CloudRecord record);

    // Zones (saving and deleting only in the private database).
    QCoro::Task<CloudZoneID> saveZone(CloudZoneID zone);
    QCoro::Task<void> deleteZone(CloudZoneID zone);
    QCoro::Task<CloudZoneID> fetchZone(CloudZoneID zone);
    QCoro::Task<QList<CloudZoneID>> fetchAllZones();

    // Change feeds. An empty token reads from the start; `resultsLimit` 0 means no limit.
    // A token the service no longer honours fails with ChangeTokenExpired (21).
    QCoro::Task<CloudZoneChanges> fetchZoneChanges(CloudZoneID zone, QByteArray token,
                                                   std::optional<QStringList> desiredKeys = std::nullopt,
                                                   int resultsLimit = 0);
    QCoro::Task<CloudDatabaseChanges> fetchDatabaseChanges(QByteArray token, int resultsLimit = 0);

    // Database subscriptions.
    QCoro::Task<CloudSubscription> saveSubscription(CloudSubscription subscription);
    /// Fails with UnknownItem (11) when there is none with that id.
    QCoro::Task<CloudSubscription> fetchSubscription(QString subscriptionID);
    QCoro::Task<void> deleteSubscription(QString subscriptionID);

private:
    std::shared_ptr<CloudSession> m_session;
    CloudDatabaseScope m_scope;
};

} // namespace kivora
