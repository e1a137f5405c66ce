#include "KivoraPlatform/Cloud/CloudDatabase.h"

#include "KivoraPlatform/Cloud/CloudSession.h"

namespace kivora {

// Kept out of the coroutines: g++ 12 cannot compile static arrays inside a coroutine body.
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
    // Lists are built by append: g++ 12 rejects initializer lists inside coroutine bodies.
    QList<CloudRecordID> ids;
    ids.append(id);
    const CloudRecordResults results = co_await fetchRecords(ids, desiredKeys);
    const CloudRecordResult *result = results.find(id);
    if (!result)
        throw cloudDatabaseMissingResult();
    if (result->error)
        throw *result->error;
    co_return *result->record;
}

QCoro::Task<CloudRecordResults> CloudDatabase::fetchRecords(QList<CloudRecordID> ids,
                                                            std::optional<QStringList> desiredKeys)
{
    const auto session = m_session;
    co_return co_await session->perform<CloudRecordResults>(
        CloudOperation::FetchRecords, [scope = m_scope, ids, desiredKeys](CloudStore &store, const CloudCaller &caller) {
            return store.fetchRecords(caller, scope, ids, desiredKeys);
        });
}

QCoro::Task<CloudModifyResult> CloudDatabase::modifyRecords(QList<CloudRecord> saves, QList<CloudRecordID> deletions,
                                                            CloudSavePolicy policy, bool atomic)
{
    const auto session = m_session;
    co_return co_await session->perform<CloudModifyResult>(
        CloudOperation::ModifyRecords,
        [scope = m_scope, saves, deletions, policy, atomic](CloudStore &store, const CloudCaller &caller) {
            return store.modifyRecords(caller, scope, saves, deletions, policy, atomic);
        });
}

QCoro::Task<CloudRecord> CloudDatabase::saveRecord(CloudRecord record)
{
    const CloudRecordID id = record.recordID();
    QList<CloudRecord> saves;
    saves.append(record);
    const CloudModifyResult result =
        co_await modifyRecords(saves, QList<CloudRecordID>(), CloudSavePolicy::IfServerRecordUnchanged, false);
    const CloudRecordResult *saved = result.saveResults.find(id);
    if (!saved)
        throw cloudDatabaseMissingResult();
    if (saved->error)
        throw *saved->error;
    co_return *saved->record;
}

QCoro::Task<CloudZoneID> CloudDatabase::saveZone(CloudZoneID zone)
{
    const auto session = m_session;
    co_await session->perform<bool>(CloudOperation::Zones, [scope = m_scope, zone](CloudStore &store, const CloudCaller &caller) {
        store.saveZone(caller, scope, zone);
        return true;
    });
    co_return zone;
}

QCoro::Task<void> CloudDatabase::deleteZone(CloudZoneID zone)
{
    const auto session = m_session;
    co_await session->perform<bool>(CloudOperation::Zones, [scope = m_scope, zone](CloudStore &store, const CloudCaller &caller) {
        store.deleteZone(caller, scope, zone);
        return true;
    });
}

QCoro::Task<CloudZoneID> CloudDatabase::fetchZone(CloudZoneID zone)
{
    const auto session = m_session;
    co_await session->perform<bool>(CloudOperation::Zones, [scope = m_scope, zone](CloudStore &store, const CloudCaller &caller) {
        store.checkZone(caller, scope, zone);
        return true;
    });
    co_return zone;
}

QCoro::Task<QList<CloudZoneID>> CloudDatabase::fetchAllZones()
{
    const auto session = m_session;
    co_return co_await session->perform<QList<CloudZoneID>>(
        CloudOperation::Zones,
        [scope = m_scope](CloudStore &store, const CloudCaller &caller) { return store.allZones(caller, scope); });
}

QCoro::Task<CloudZoneChanges> CloudDatabase::fetchZoneChanges(CloudZoneID zone, QByteArray token,
                                                              std::optional<QStringList> desiredKeys, int resultsLimit)
{
    const auto session = m_session;
    co_return co_await session->perform<CloudZoneChanges>(
        CloudOperation::ZoneChanges,
        [scope = m_scope, zone, token, desiredKeys, resultsLimit](CloudStore &store, const CloudCaller &caller) {
            return store.zoneChanges(caller, scope, zone, token, desiredKeys, resultsLimit);
        });
}

QCoro::Task<CloudDatabaseChanges> CloudDatabase::fetchDatabaseChanges(QByteArray token, int resultsLimit)
{
    const auto session = m_session;
    co_return co_await session->perform<CloudDatabaseChanges>(
        CloudOperation::DatabaseChanges, [scope = m_scope, token, resultsLimit](CloudStore &store, const CloudCaller &caller) {
            return store.databaseChanges(caller, scope, token, resultsLimit);
        });
}

QCoro::Task<CloudSubscription> CloudDatabase::saveSubscription(CloudSubscription subscription)
{
    const auto session = m_session;
    co_await session->perform<bool>(CloudOperation::Subscriptions,
                                    [scope = m_scope, subscription](CloudStore &store, const CloudCaller &caller) {
                                        store.saveSubscription(caller, scope, subscription);
                                        return true;
                                    });
    co_return subscription;
}

QCoro::Task<CloudSubscription> CloudDatabase::fetchSubscription(QString subscriptionID)
{
    const auto session = m_session;
    co_return co_await session->perform<CloudSubscription>(
        CloudOperation::Subscriptions, [scope = m_scope, subscriptionID](CloudStore &store, const CloudCaller &caller) {
            return store.fetchSubscription(caller, scope, subscriptionID);
        });
}

QCoro::Task<void> CloudDatabase::deleteSubscription(QString subscriptionID)
{
    const auto session = m_session;
    co_await session->perform<bool>(CloudOperation::Subscriptions,
                                    [scope = m_scope, subscriptionID](CloudStore &store, const CloudCaller &caller) {
                                        store.deleteSubscription(caller, scope, subscriptionID);
                                        return true;
                                    });
}

} // namespace kivora
