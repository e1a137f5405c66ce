/*
 * Packs the work of a database operation into a callable that owns copies of the scope and
 * arguments, and hands it to CloudSession::perform with the session and the kind of operation. The
 * callable is given the store and the caller, and its return value becomes the task's answer. The
 * single-record forms go through the list forms and turn the record's own error into an exception.
 * The handle's members are only read here, so one operation leaves nothing behind in it for the
 * next.
 */
#include "KivoraPlatform/Cloud/CloudDatabase.h"

#include "KivoraPlatform/Cloud/CloudSession.h"

#include <algorithm>

namespace kivora {

// The operations that need no work after the store's hand the store's task back directly.
// No lambda inside a co_await expression here: g++ 12 destroys its captures twice.

CloudError cloudDatabaseMissingResult()
{
    return CloudError(CloudErrorCode::InternalError, QStringLiteral("The service gave no result for the record"));
}

CloudDatabase::CloudDatabase(std::shared_ptr<CloudSession> session, CloudDatabaseScope scope)
    : m_session(std::move(session)), m_scope(scope)
{
}

QCoro::Task<CloudRecord> CloudDatabase::fetchRecord(CloudRecordID id, std::optional<QStringList> desiredKeys)
{
    // The id is copied into the one-element list, not moved, because the lookup below needs it
    // again.
    const CloudRecordResults results = co_await fetchRecords(QList<CloudRecordID>(1, id), desiredKeys);
    const CloudRecordResult *result = results.find(id);
    // The answer may lack the record altogether: a planted fault with dropResults leaves out the
    // first id, which is the only one here, so the caller gets InternalError (1).
    if (!result)
        throw cloudDatabaseMissingResult();
    // The error must be ruled out before the record is dereferenced below.
    if (result->error)
        throw *result->error;
    co_return *result->record;
}

QCoro::Task<CloudRecordResults> CloudDatabase::fetchRecords(QList<CloudRecordID> ids,
                                                            std::optional<QStringList> desiredKeys)
{
    // This is a plain function, so its parameters are gone once it returns the task. The callable
    // may still be waiting for the worker then, which is why it captures by value and not by
    // reference.
    return CloudSession::perform<CloudRecordResults>(
        m_session, CloudOperation::FetchRecords,
        [scope = m_scope, ids, desiredKeys](CloudStore &store, const CloudCaller &caller) {
            return store.fetchRecords(caller, scope, ids, desiredKeys);
        });
}

QCoro::Task<CloudModifyResult> CloudDatabase::modifyRecords(QList<CloudRecord> saves, QList<CloudRecordID> deletions,
                                                            CloudSavePolicy policy, bool atomic)
{
    // Asset files are copied on the worker, never on the caller's thread.
    const bool withAssets = std::any_of(saves.cbegin(), saves.cend(), [](const CloudRecord &record) {
        // Naming the map once makes both iterators below come from the same object.
        const QMap<QString, CloudValue> &values = record.values();
        return std::any_of(values.cbegin(), values.cend(),
                           [](const CloudValue &value) { return std::holds_alternative<CloudAsset>(value); });
    });
    // The last argument tells the session whether the work may run at once on the caller's thread.
    // Two saves of which one has a CloudAsset among its values give withAssets true, so false is
    // passed and the work goes to the worker. Deletions don't count, and with no saves at all true
    // is passed.
    return CloudSession::perform<CloudModifyResult>(
        m_session, CloudOperation::ModifyRecords,
        [scope = m_scope, saves, deletions, policy, atomic](CloudStore &store, const CloudCaller &caller) {
            return store.modifyRecords(caller, scope, saves, deletions, policy, atomic);
        },
        !withAssets);
}

QCoro::Task<CloudRecord> CloudDatabase::saveRecord(CloudRecord record)
{
    // The id has to be read before the record is moved into the list on the next statement.
    const CloudRecordID id = record.recordID();
    // Not atomic, as a single save has no other records to hold back. A conflict comes back as
    // this record's own result and is thrown below.
    const CloudModifyResult result = co_await modifyRecords(QList<CloudRecord>(1, std::move(record)),
                                                            QList<CloudRecordID>(),
                                                            CloudSavePolicy::IfServerRecordUnchanged, false);
    const CloudRecordResult *saved = result.saveResults.find(id);
    if (!saved)
        throw cloudDatabaseMissingResult();
    if (saved->error)
        throw *saved->error;
    co_return *saved->record;
}

QCoro::Task<CloudZoneID> CloudDatabase::saveZone(CloudZoneID zone)
{
    // The answer is the caller's own zone id, handed back once the store has returned without
    // throwing.
    return CloudSession::perform<CloudZoneID>(m_session, CloudOperation::Zones,
                                              [scope = m_scope, zone](CloudStore &store, const CloudCaller &caller) {
                                                  store.saveZone(caller, scope, zone);
                                                  return zone;
                                              });
}

QCoro::Task<void> CloudDatabase::deleteZone(CloudZoneID zone)
{
    // The bool only gives perform a value to carry; it is dropped here. The task is a named
    // variable so that the lambda with its captures stays outside the co_await expression. This
    // function must await it, since a task of bool can't be returned as a task of void.
    QCoro::Task<bool> deletion = CloudSession::perform<bool>(
        m_session, CloudOperation::Zones, [scope = m_scope, zone](CloudStore &store, const CloudCaller &caller) {
            store.deleteZone(caller, scope, zone);
            return true;
        });
    co_await deletion;
}

QCoro::Task<CloudZoneID> CloudDatabase::fetchZone(CloudZoneID zone)
{
    // Nothing is read back: the zone id given is returned when checkZone lets it pass, and a
    // failure there is thrown to the caller.
    return CloudSession::perform<CloudZoneID>(m_session, CloudOperation::Zones,
                                              [scope = m_scope, zone](CloudStore &store, const CloudCaller &caller) {
                                                  store.checkZone(caller, scope, zone);
                                                  return zone;
                                              });
}

QCoro::Task<QList<CloudZoneID>> CloudDatabase::fetchAllZones()
{
    return CloudSession::perform<QList<CloudZoneID>>(
        m_session, CloudOperation::Zones,
        [scope = m_scope](CloudStore &store, const CloudCaller &caller) { return store.allZones(caller, scope); });
}

QCoro::Task<CloudZoneChanges> CloudDatabase::fetchZoneChanges(CloudZoneID zone, QByteArray token,
                                                              std::optional<QStringList> desiredKeys, int resultsLimit)
{
    // Gives one answer per call and doesn't loop, so a caller that wants the rest asks again with
    // the token it received.
    return CloudSession::perform<CloudZoneChanges>(
        m_session, CloudOperation::ZoneChanges,
        [scope = m_scope, zone, token, desiredKeys, resultsLimit](CloudStore &store, const CloudCaller &caller) {
            return store.zoneChanges(caller, scope, zone, token, desiredKeys, resultsLimit);
        });
}

QCoro::Task<CloudDatabaseChanges> CloudDatabase::fetchDatabaseChanges(QByteArray token, int resultsLimit)
{
    // As with zone changes, one call is one answer: while moreComing is set, the caller goes on
    // from changeToken.
    return CloudSession::perform<CloudDatabaseChanges>(
        m_session, CloudOperation::DatabaseChanges,
        [scope = m_scope, token, resultsLimit](CloudStore &store, const CloudCaller &caller) {
            return store.databaseChanges(caller, scope, token, resultsLimit);
        });
}

QCoro::Task<CloudSubscription> CloudDatabase::saveSubscription(CloudSubscription subscription)
{
    // The subscription returned is the copy that was passed in, not one read again from the store.
    return CloudSession::perform<CloudSubscription>(
        m_session, CloudOperation::Subscriptions,
        [scope = m_scope, subscription](CloudStore &store, const CloudCaller &caller) {
            store.saveSubscription(caller, scope, subscription);
            return subscription;
        });
}

QCoro::Task<CloudSubscription> CloudDatabase::fetchSubscription(QString subscriptionID)
{
    return CloudSession::perform<CloudSubscription>(
        m_session, CloudOperation::Subscriptions,
        [scope = m_scope, subscriptionID](CloudStore &store, const CloudCaller &caller) {
            return store.fetchSubscription(caller, scope, subscriptionID);
        });
}

QCoro::Task<void> CloudDatabase::deleteSubscription(QString subscriptionID)
{
    // Takes the same form as deleteZone(): a placeholder bool, and a named task awaited outside
    // the lambda's expression.
    QCoro::Task<bool> deletion = CloudSession::perform<bool>(
        m_session, CloudOperation::Subscriptions,
        [scope = m_scope, subscriptionID](CloudStore &store, const CloudCaller &caller) {
            store.deleteSubscription(caller, scope, subscriptionID);
            return true;
        });
    co_await deletion;
}

} // namespace kivora
