// Fault injection of the cloud stand-in: planted errors with codes and retry-after for each
// kind of operation, lost per-record results, delays that leave the caller's thread free,
// and the account status switch.
#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "KivoraPlatform/Cloud/CloudDatabaseReads.h"
#include "KivoraPlatform/Cloud/CloudFaults.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <stdexcept>

using namespace kivora;
using namespace kivora::test;

// Faults reach the container through the store's path and not through an object: a CloudFaults
// built on m_cloud.path() can plant one and go out of scope at once, and the fault still strikes.
// Several tests use such a temporary. A fault has to be planted before the call it should hit.
class CloudFaultsTest : public QObject {
    Q_OBJECT

private:
    CloudFixture m_cloud;
    const CloudZoneID m_zone{QStringLiteral("KVActivity-1")};

    CloudDatabase database() const { return m_cloud.container->privateDatabase(); }

    /// One call of each kind of operation; gives its failure, if any.
    std::optional<CloudError> callOnce(CloudOperation operation)
    {
        const CloudRecordID id{QStringLiteral("r"), m_zone};
        switch (operation) {
        case CloudOperation::AccountStatus:
            return cloudFailure(m_cloud.container->accountStatus());
        case CloudOperation::FetchRecords:
            // The record need not exist. A missing record is reported inside the answer and does
            // not fail the call, so after the planted faults are used up this gives no failure.
            return cloudFailure(database().fetchRecords({id}));
        case CloudOperation::ModifyRecords:
            return cloudFailure(database().modifyRecords({CloudRecord(QStringLiteral("T"), id)}, {}, CloudSavePolicy::AllKeys));
        case CloudOperation::ZoneChanges:
            return cloudFailure(database().fetchZoneChanges(m_zone, {}));
        case CloudOperation::DatabaseChanges:
            return cloudFailure(database().fetchDatabaseChanges({}));
        case CloudOperation::Zones:
            return cloudFailure(database().fetchAllZones());
        case CloudOperation::Subscriptions:
            return cloudFailure(database().saveSubscription({QStringLiteral("s"), QStringLiteral("T")}));
        case CloudOperation::ShareMetadata:
        case CloudOperation::AcceptShare: {
            // Both operations need a stored share. Saving it is a ModifyRecords call, so it does
            // not use up a fault planted for either of them. AllKeys allows the save to be
            // repeated when callOnce runs a second time in the same test.
            const CloudModifyResult shared =
                awaitCloud(database().modifyRecords({CloudShare(m_zone).record()}, {}, CloudSavePolicy::AllKeys));
            const CloudShare saved = *CloudShare::fromRecord(*shared.saveResults.results[0].record);
            if (operation == CloudOperation::ShareMetadata)
                return cloudFailure(m_cloud.container->fetchShareMetadata(*saved.url()));
            // Filled by hand with just the URL, so the AcceptShare case runs without a metadata
            // fetch before it.
            CloudShareMetadata metadata;
            metadata.url = *saved.url();
            return cloudFailure(m_cloud.container->acceptShare(metadata));
        }
        case CloudOperation::ParticipantLookup:
            return cloudFailure(m_cloud.container->fetchShareParticipantForUser(m_cloud.account));
        }
        // Reached for an operation that has no case above. It looks like success, so a data row
        // for a new operation fails at QVERIFY(failure) until a case is added here.
        return std::nullopt;
    }

private slots:
    void init() { m_cloud.open(m_zone); }

    void cleanup() { m_cloud.close(); }

    void plantedErrorCarriesCodeAndRetryAfter_data()
    {
        QTest::addColumn<CloudOperation>("operation");
        QTest::addColumn<CloudErrorCode>("code");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("retryAfter");
        QTest::newRow("account status") << CloudOperation::AccountStatus << CloudErrorCode::NetworkUnavailable << 1 << 0.0;
        // A count above one checks that the fault strikes twice and is gone at the third call.
        QTest::newRow("fetch") << CloudOperation::FetchRecords << CloudErrorCode::ServiceUnavailable << 2 << 3.5;
        QTest::newRow("modify") << CloudOperation::ModifyRecords << CloudErrorCode::RequestRateLimited << 1 << 30.0;
        QTest::newRow("zone changes") << CloudOperation::ZoneChanges << CloudErrorCode::ZoneBusy << 1 << 2.0;
        QTest::newRow("database changes") << CloudOperation::DatabaseChanges << CloudErrorCode::NetworkFailure << 1 << 0.0;
        QTest::newRow("zones") << CloudOperation::Zones << CloudErrorCode::UserDeletedZone << 1 << 0.0;
        QTest::newRow("subscriptions") << CloudOperation::Subscriptions << CloudErrorCode::QuotaExceeded << 1 << 0.0;
        QTest::newRow("share metadata") << CloudOperation::ShareMetadata << CloudErrorCode::InternalError << 1 << 0.0;
        QTest::newRow("accept share") << CloudOperation::AcceptShare << CloudErrorCode::ServerRejectedRequest << 1 << 0.0;
        QTest::newRow("participant") << CloudOperation::ParticipantLookup << CloudErrorCode::NotAuthenticated << 1 << 1.0;
    }

    void plantedErrorCarriesCodeAndRetryAfter()
    {
        QFETCH(CloudOperation, operation);
        QFETCH(CloudErrorCode, code);
        QFETCH(int, count);
        QFETCH(double, retryAfter);
        CloudFaults faults(m_cloud.path());
        // A retryAfter of 0.0 in the table stands for no value at all. It is planted as nullopt,
        // and the error must then come back without a retry time, not with a zero.
        faults.failNext(operation, code, count, retryAfter > 0 ? std::optional<double>(retryAfter) : std::nullopt);
        for (int i = 0; i < count; ++i) {
            const auto failure = callOnce(operation);
            QVERIFY(failure);
            QCOMPARE(failure->code(), code);
            QVERIFY(failure->isServiceError());
            QCOMPARE(failure->retryAfterSeconds().has_value(), retryAfter > 0);
            if (retryAfter > 0)
                QCOMPARE(*failure->retryAfterSeconds(), retryAfter);
        }
        // One call more than the planted count. It has to succeed, which shows that the fault
        // counts down and does not stick.
        const auto after = callOnce(operation);
        QVERIFY2(!after, after ? after->what() : "");
    }

    void faultForAnotherAccountLeavesThisOneAlone()
    {
        // The last argument ties the fault to an account made up on the spot, so the same
        // operation by the fixture's account passes.
        CloudFaults(m_cloud.path()).failNext(CloudOperation::Zones, CloudErrorCode::ZoneBusy, 1, 5.0, newCloudAccount());
        QVERIFY(!callOnce(CloudOperation::Zones));
    }

    void recordFaultFailsOnlyThatRecord_data()
    {
        QTest::addColumn<CloudOperation>("operation");
        QTest::newRow("modify") << CloudOperation::ModifyRecords;
        QTest::newRow("fetch") << CloudOperation::FetchRecords;
    }

    void recordFaultFailsOnlyThatRecord()
    {
        QFETCH(CloudOperation, operation);
        QList<CloudRecord> records;
        for (const QString &name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
            records.append(CloudRecord(QStringLiteral("T"), {name, m_zone}));
        // A fetch needs the records in the store first. In the modify row they are left unsaved,
        // so that the check below can tell that b was never written.
        if (operation == CloudOperation::FetchRecords)
            awaitCloud(database().modifyRecords(records, {}, CloudSavePolicy::AllKeys));
        CloudFaults(m_cloud.path()).failRecord(operation, QStringLiteral("b"), CloudErrorCode::RequestRateLimited, 30.0);

        const QList<CloudRecordID> ids{records[0].recordID(), records[1].recordID(), records[2].recordID()};
        // The final false lets a and c be saved although b fails in the same request.
        const CloudRecordResults results = operation == CloudOperation::FetchRecords
            ? awaitCloud(database().fetchRecords(ids))
            : awaitCloud(database().modifyRecords(records, {}, CloudSavePolicy::AllKeys, false)).saveResults;
        QVERIFY(results.find(ids[0])->succeeded());
        QVERIFY(results.find(ids[2])->succeeded());
        const CloudError failed = *results.find(ids[1])->error;
        QCOMPARE(failed.code(), CloudErrorCode::RequestRateLimited);
        QCOMPARE(failed.retryAfterSeconds(), 30.0);
        // The same error is reachable in two ways, through the record's own result and through the
        // partial failure of the whole answer, and both must carry the retry time.
        QCOMPARE(results.partialFailure()->partialError(ids[1])->retryAfterSeconds(), 30.0);
        // The error is no mere report: the record that failed is really absent from the store.
        if (operation == CloudOperation::ModifyRecords)
            QCOMPARE(cloudFailure(database().fetchRecord(ids[1]))->code(), CloudErrorCode::UnknownItem);
        // Used once: the next answer is whole.
        QVERIFY(awaitCloud(database().fetchRecords(ids)).results.size() == 3);
        // After the modify row b still does not exist. The fetch gives it an entry with an error,
        // so the answer has three results and a partial failure is expected there.
        QVERIFY(!awaitCloud(database().fetchRecords(ids)).partialFailure() || operation == CloudOperation::ModifyRecords);
    }

    void conflictWithoutTheServerRecord()
    {
        // Keeps the server's copy of the first save. Unlike AllKeys, saveRecord compares it with
        // the stored version, which is what makes the conflict below possible.
        const CloudRecord first = awaitCloud(database().saveRecord(CloudRecord(QStringLiteral("T"), {QStringLiteral("r"), m_zone})));
        awaitCloud(database().saveRecord(first)); // the copy in hand is now stale
        CloudFaults(m_cloud.path()).omitServerRecords();
        const auto bare = cloudFailure(database().saveRecord(first));
        QCOMPARE(bare->code(), CloudErrorCode::ServerRecordChanged);
        // The code is the same with or without the server's record, so a caller that merges on
        // conflict has to check for it first.
        QVERIFY(!bare->serverRecord());
        // The omission covers one conflict. Nothing was stored by the refused save, so the same
        // stale copy conflicts again, now with the record attached.
        const auto full = cloudFailure(database().saveRecord(first));
        QCOMPARE(full->code(), CloudErrorCode::ServerRecordChanged);
        QVERIFY(full->serverRecord());
    }

    void zoneLostByOneAccount_data()
    {
        QTest::addColumn<CloudErrorCode>("code");
        QTest::newRow("not authenticated") << CloudErrorCode::NotAuthenticated;
        QTest::newRow("permission") << CloudErrorCode::PermissionFailure;
        QTest::newRow("zone not found") << CloudErrorCode::ZoneNotFound;
        QTest::newRow("user deleted zone") << CloudErrorCode::UserDeletedZone;
    }

    void zoneLostByOneAccount()
    {
        QFETCH(CloudErrorCode, code);
        const CloudZoneID other{QStringLiteral("KVControl-1")};
        awaitCloud(database().saveZone(other));
        CloudFaults faults(m_cloud.path());
        // The first account is the one that gets the failure, the second is the zone's owner. The
        // next line plants a fault on the other zone for an unrelated account, which must not
        // touch the calls made here.
        faults.failZone(m_cloud.account, m_cloud.account, m_zone.zoneName, code);
        faults.failZone(newCloudAccount(), m_cloud.account, other.zoneName, CloudErrorCode::ZoneNotFound);

        QCOMPARE(cloudFailure(database().fetchZoneChanges(m_zone, {}))->code(), code);
        // One request spans a lost zone and a working one. Since the last argument is false, the
        // record in the lost zone fails alone, and the results come in the order of the request.
        const CloudModifyResult result = awaitCloud(database().modifyRecords(
            {CloudRecord(QStringLiteral("T"), {QStringLiteral("a"), m_zone}), CloudRecord(QStringLiteral("T"), {QStringLiteral("b"), other})},
            {}, CloudSavePolicy::AllKeys, false));
        QCOMPARE(result.saveResults.results[0].error->code(), code);
        QVERIFY(result.saveResults.results[1].succeeded()); // the other zone, and the other account's fault
        // Reads the other zone back to confirm that b was stored and not merely reported as saved.
        QCOMPARE(awaitCloud(database().fetchZoneChanges(other, {})).modifications.results.size(), 1);
        // Unlike failNext, which counts down, a zone fault outlasts the calls it strikes: this is
        // the third one to meet it.
        QCOMPARE(cloudFailure(database().fetchZoneChanges(m_zone, {}))->code(), code); // until cleared
        faults.clear();
        QVERIFY(!cloudFailure(database().fetchZoneChanges(m_zone, {})));
    }

    void droppedResultsLeaveIdsOut()
    {
        QList<CloudRecord> records;
        for (const QString &name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
            records.append(CloudRecord(QStringLiteral("T"), {name, m_zone}));
        CloudFaults faults(m_cloud.path());
        faults.dropResults(CloudOperation::ModifyRecords);
        const CloudModifyResult result = awaitCloud(database().modifyRecords(records, {}));
        // Three records are sent and one result comes back. As b is found, the results of both a
        // and c are missing, with no error in their place.
        QCOMPARE(result.saveResults.results.size(), 1);
        QVERIFY(!result.saveResults.find(records[0].recordID())); // the first record: never confirmed
        QVERIFY(result.saveResults.find(records[1].recordID())->succeeded());

        faults.dropResults(CloudOperation::FetchRecords);
        const CloudRecordResults fetched =
            awaitCloud(database().fetchRecords({records[0].recordID(), records[1].recordID()}));
        // The same pattern with two records: the result of a is left out and that of b stays.
        QCOMPARE(fetched.results.size(), 1);
        // The result of c was dropped when it was saved, yet the record is in the store. A missing
        // result therefore does not mean that the save failed.
        QCOMPARE(cloudFailure(database().fetchRecord(records[2].recordID())).has_value(), false);
    }

    void delayedOperationLeavesTheCallerFree()
    {
        CloudFaults(m_cloud.path()).delayNext(CloudOperation::FetchRecords, 400);
        QStringList finished;
        // A lambda coroutine reads its captures from the lambda object, not from its own frame.
        // Both lambdas are named locals, so they live through the wait below; a temporary would be
        // gone by the time the coroutine resumes.
        auto delayed = [&]() -> QCoro::Task<> {
            QCoro::Task<CloudRecordResults> fetch = database().fetchRecords(QList<CloudRecordID>());
            co_await fetch;
            finished.append(QString::fromLatin1("delayed"));
        };
        auto quick = [&]() -> QCoro::Task<> {
            QCoro::Task<QList<CloudZoneID>> listing = database().fetchAllZones();
            co_await listing;
            finished.append(QString::fromLatin1("quick"));
        };
        bool timerFired = false;
        // Fires on the caller's event loop, well inside the 400 ms delay, provided that the loop
        // is free to run.
        QTimer::singleShot(50, [&] { timerFired = true; });
        // The slow fetch is started first on purpose. If operations queued up behind it, or the
        // call blocked, "delayed" would come first in the list.
        auto first = delayed();
        auto second = quick();
        // Runs the event loop while waiting, which the timer and the resumed coroutines need.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 5000);
        QCOMPARE(finished, (QStringList{QStringLiteral("quick"), QStringLiteral("delayed")}));
        QVERIFY(timerFired);
    }

    void readOnTheWorkerSeesThePlantedFaults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("seen"); // results the read gets; -1: it never runs
        QTest::newRow("none") << QStringLiteral("none") << 3;
        QTest::newRow("error") << QStringLiteral("error") << -1;
        // Three records are asked for and two results are dropped, so the read counts 1.
        QTest::newRow("dropped results") << QStringLiteral("dropped") << 1;
        QTest::newRow("delayed") << QStringLiteral("delayed") << 3;
    }

    void readOnTheWorkerSeesThePlantedFaults()
    {
        QFETCH(QString, fault);
        QFETCH(int, seen);
        QList<CloudRecord> records;
        for (const QString &name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
            records.append(CloudRecord(QStringLiteral("T"), {name, m_zone}));
        awaitCloud(database().modifyRecords(records, {}));
        QList<CloudRecordID> ids;
        for (const CloudRecord &record : records)
            ids.append(record.recordID());
        CloudFaults faults(m_cloud.path());
        if (fault == QLatin1String("error"))
            faults.failNext(CloudOperation::FetchRecords, CloudErrorCode::ServiceUnavailable, 1, 2.0);
        else if (fault == QLatin1String("dropped"))
            faults.dropResults(CloudOperation::FetchRecords);
        else if (fault == QLatin1String("delayed"))
            faults.delayNext(CloudOperation::FetchRecords, 100);

        QThread *const caller = QThread::currentThread();
        // Written on the worker's thread and read on this one, hence atomic. It stays false if the
        // read never runs or if it runs on the caller's thread.
        std::atomic<bool> ranElsewhere{false};
        // Holds a reference to the flag, so the task must be finished before this slot returns;
        // both branches below wait for it.
        auto count = [caller, &ranElsewhere](const CloudRecordResults &results) {
            ranElsewhere = QThread::currentThread() != caller;
            return int(results.results.size());
        };
        QCoro::Task<int> read = database().fetchRecordsThenRead(ids, std::nullopt, std::move(count));
        // With a planted error the fetch fails before the read gets any results, so the task ends
        // with the cloud's own error and its retry time.
        if (seen < 0) {
            const std::optional<CloudError> failure = cloudFailure(std::move(read));
            QVERIFY(failure);
            QCOMPARE(failure->code(), CloudErrorCode::ServiceUnavailable);
            QCOMPARE(failure->retryAfterSeconds(), std::optional<double>(2.0));
            QVERIFY(!ranElsewhere);
        } else {
            QCOMPARE(awaitCloud(std::move(read)), seen);
            QVERIFY(ranElsewhere);
        }
        // Nothing planted is left over for the next read.
        QCOMPARE(awaitCloud(database().fetchRecords(ids)).results.size(), 3);
    }

    void readOnTheWorkerPassesItsOwnFailureOn()
    {
        // The read gets the record's own failure inside the answer, and throws a failure of
        // its own kind: the caller gets that one, as thrown.
        const CloudRecordID id{QStringLiteral("missing"), m_zone};
        // Throws just when the missing record shows up as UnknownItem inside the answer. In any
        // other case it returns 0, nothing is thrown, and the check below fails.
        auto refuse = [id](const CloudRecordResults &results) -> int {
            const CloudRecordResult *result = results.find(id);
            if (result && result->error && result->error->code() == CloudErrorCode::UnknownItem)
                throw std::invalid_argument("no such record");
            return 0;
        };
        QCoro::Task<int> read = database().fetchRecordsThenRead(QList<CloudRecordID>{id}, std::nullopt, std::move(refuse));
        // The exception is thrown while the read runs and surfaces where the task is awaited, with
        // its type kept and not turned into a CloudError.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, awaitCloud(std::move(read)));
    }

    void accountStatusSwitchIsSeenAndEnforced()
    {
        QSignalSpy changed(m_cloud.container.get(), &CloudContainer::accountChanged);
        // The status must not change before the container is watching, or the signal waited for
        // below could be missed.
        QTRY_VERIFY(m_cloud.container->isWatchingPushes());
        const std::optional<QByteArray> token = awaitCloud(m_cloud.container->identityToken());
        QVERIFY(token && !token->isEmpty());

        CloudFaults faults(m_cloud.path());
        faults.setAccountStatus(m_cloud.account, CloudAccountStatus::TemporarilyUnavailable);
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), 5000);
        // Asking for the status still works in this state, while operations that need the account
        // fail with NotAuthenticated. The identity token takes a third way: it comes back empty,
        // without a failure.
        QCOMPARE(awaitCloud(m_cloud.container->accountStatus()), CloudAccountStatus::TemporarilyUnavailable);
        QCOMPARE(cloudFailure(m_cloud.container->userRecordName())->code(), CloudErrorCode::NotAuthenticated);
        QCOMPARE(cloudFailure(database().fetchAllZones())->code(), CloudErrorCode::NotAuthenticated);
        QVERIFY(!awaitCloud(m_cloud.container->identityToken()));

        faults.setAccountStatus(m_cloud.account, CloudAccountStatus::Available);
        // The spy still holds the first change, so the return to Available brings the count to 2.
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 2, 5000);
        QCOMPARE(awaitCloud(m_cloud.container->userRecordName()), m_cloud.account);
        // The token is the same as before the outage, so a caller comparing tokens does not
        // mistake the return for a change of account.
        QCOMPARE(awaitCloud(m_cloud.container->identityToken()), token);
    }

    void availableUserRecordNameFollowsTheStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("available") << int(CloudAccountStatus::Available);
        QTest::newRow("could not determine") << int(CloudAccountStatus::CouldNotDetermine);
        QTest::newRow("restricted") << int(CloudAccountStatus::Restricted);
        QTest::newRow("no account") << int(CloudAccountStatus::NoAccount);
        QTest::newRow("temporarily unavailable") << int(CloudAccountStatus::TemporarilyUnavailable);
    }

    void availableUserRecordNameFollowsTheStatus()
    {
        QFETCH(int, status);
        CloudFaults faults(m_cloud.path());
        faults.setAccountStatus(m_cloud.account, CloudAccountStatus(status));
        // Differs from userRecordName(), which fails with NotAuthenticated when the account is
        // unavailable: here the other four statuses give an empty optional and no error.
        const std::optional<QString> name = awaitCloud(m_cloud.container->availableUserRecordName());
        if (CloudAccountStatus(status) == CloudAccountStatus::Available)
            QCOMPARE(name, std::optional<QString>(m_cloud.account));
        else
            QCOMPARE(name, std::nullopt);
    }

    void availableUserRecordNamePassesAFailedStatusReadOn()
    {
        // An empty name means that the status was read and is not Available. If reading the status
        // fails, that must stay an error, or a network fault would look like a missing account.
        CloudFaults(m_cloud.path()).failNext(CloudOperation::AccountStatus, CloudErrorCode::NetworkFailure, 1,
                                             std::nullopt, m_cloud.account);
        const std::optional<CloudError> failure = cloudFailure(m_cloud.container->availableUserRecordName());
        QVERIFY(failure);
        QCOMPARE(failure->code(), CloudErrorCode::NetworkFailure);
        // The fault was planted for one call, so the second call gets the name.
        QCOMPARE(awaitCloud(m_cloud.container->availableUserRecordName()), std::optional<QString>(m_cloud.account));
    }

    void identityTokenIsEqualOnlyForTheSameAccount()
    {
        // A separate container for the same account and store: equal tokens show that they depend
        // on the account and not on the container object.
        CloudContainer same(m_cloud.path(), m_cloud.account);
        CloudContainer other(m_cloud.path(), newCloudAccount());
        const auto mine = awaitCloud(m_cloud.container->identityToken());
        QCOMPARE(awaitCloud(same.identityToken()), mine);
        QVERIFY(awaitCloud(other.identityToken()) != mine);
    }
};

KIVORA_REGISTER_TEST(CloudFaultsTest)
#include "CloudFaultsTest.moc"
