// The transport's own values and services: the retry window on the program's clock, the
// zones of the older family, the receive code, the outcome of an atomic save and the
// subscriptions on a real cloud folder.
#include "KivoraCore/FamilyCloud/CloudRetryWindow.h"
#include "KivoraCore/FamilyCloud/FamilyZone.h"
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/Cloud/CloudFaults.h"
#include "tests/KivoraCore/Household/HouseholdCloudFixture.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QJsonObject>
#include <QTest>

#include <cmath>
#include <limits>

using namespace kivora;
using namespace kivora::test;

namespace {

// Builds the error a busy service would answer with. Without itemDelays it is a plain rate limit;
// with them it is a partial failure holding one busy record per entry, named r1, r2 and so on. An
// empty optional leaves that error without a delay.
CloudError refusal(std::optional<double> delay, std::vector<std::optional<double>> itemDelays = {})
{
    std::vector<CloudError::ItemError> items;
    int n = 0;
    for (const std::optional<double> &itemDelay : itemDelays) {
        CloudError item(CloudErrorCode::ZoneBusy, QStringLiteral("busy"));
        item.setRetryAfterSeconds(itemDelay);
        items.emplace_back(CloudRecordID(QStringLiteral("r%1").arg(++n), CloudZoneID(QStringLiteral("z"))), item);
    }
    CloudError error = items.empty() ? CloudError(CloudErrorCode::RequestRateLimited, QStringLiteral("slow down"))
                                     : CloudError::partialFailure(items);
    // Set after the kind is chosen, so a partial failure can carry a delay of its own beside those
    // of its items.
    error.setRetryAfterSeconds(delay);
    return error;
}

/// What goes wrong in an atomic save of "first" with "further" and the deletion of "gone".
enum class SaveFault {
    None,
    FirstStale,         ///< "first" changed on the server since it was read
    FurtherStale,       ///< "further" changed on the server since it was read
    FirstQuota,         ///< the service refuses "first" for quota
    FurtherQuota,
    DeletionRefused,    ///< the service refuses to delete "gone"
    FirstResultLost,    ///< the answer lacks the result of "first"
    OtherZoneQuota,     ///< "further", in a zone of its own, is refused while "first" is saved
};

} // namespace

// The data rows carry the fault in a QVariant, which works through the metatype system. The macro
// specialises a template of the global namespace and therefore stands outside the anonymous one.
Q_DECLARE_METATYPE(SaveFault)

class FamilyTransportTest : public QObject {
    Q_OBJECT

    ManualClock m_clock;
    // Declared after m_clock so that it is destroyed first and never outlives the clock it refers
    // to.
    std::unique_ptr<ScopedClock> m_scoped;

private slots:
    // Runs before every data row as well. Only the scope is renewed: m_clock keeps the time
    // earlier rows added, so the tests reckon from its present reading and not from zero.
    void init() { m_scoped = std::make_unique<ScopedClock>(m_clock); }
    void cleanup() { m_scoped.reset(); }

    // The delays are plain doubles so that they fit a test column, with NaN standing for an error
    // that names no delay.
    void retryWindowTakesTheLongestUsableDelay_data()
    {
        QTest::addColumn<double>("delay"); // NaN: none
        QTest::addColumn<QList<double>>("itemDelays");
        QTest::addColumn<double>("waitsFor"); // 0: stays open
        const double none = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("a delay") << 5.0 << QList<double>{} << 5.0;
        QTest::newRow("zero") << 0.0 << QList<double>{} << 0.0;
        // Negative, infinite and missing delays must leave the window open; an infinite one taken
        // at its word would never let a request through again.
        QTest::newRow("negative") << -3.0 << QList<double>{} << 0.0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << QList<double>{} << 0.0;
        QTest::newRow("missing") << none << QList<double>{} << 0.0;
        // The longest delay counts wherever it stands: of 5 on the error and 30 on an item the
        // window takes 30, and the item without a delay has no say.
        QTest::newRow("a partial error's delay is longer") << 5.0 << QList<double>{30.0, none} << 30.0;
        QTest::newRow("only partial delays") << none << QList<double>{2.0, 7.5} << 7.5;
    }

    void retryWindowTakesTheLongestUsableDelay()
    {
        QFETCH(double, delay);
        QFETCH(QList<double>, itemDelays);
        QFETCH(double, waitsFor);
        std::vector<std::optional<double>> items;
        // Turns NaN back into an empty optional, so that the window sees a missing delay and not a
        // number that compares false with everything.
        for (double item : itemDelays)
            items.push_back(std::isnan(item) ? std::nullopt : std::optional<double>(item));
        CloudRetryWindow window;
        window.note(refusal(std::isnan(delay) ? std::nullopt : std::optional<double>(delay), items));
        QCOMPARE(window.isWaiting(), waitsFor > 0);
        if (waitsFor > 0) {
            // Brackets the deadline from both sides. For a delay of 5 the window still waits at
            // 4.99 and is open at 5.00, so the deadline itself no longer counts as waiting.
            m_clock.advance(waitsFor - 0.01);
            QVERIFY(window.isWaiting());
            m_clock.advance(0.01);
            QVERIFY(!window.isWaiting());
        }
    }

    // A window may only be moved later, and only by a cloud error that names a delay.
    void retryWindowNeverShortensAndIgnoresOtherErrors()
    {
        CloudRetryWindow window;
        window.note(std::runtime_error("disk full"));
        window.note(PairingFailure(QStringLiteral("iCloud 未确认保存。")));
        // Neither a general exception nor a pairing failure has set a deadline, not even one that
        // has already passed.
        QVERIFY(!window.deadline());
        window.note(refusal(30.0));
        window.note(refusal(10.0));
        // The second refusal would end after 10 seconds, sooner than the 30 already noted, so the
        // earlier and longer deadline stands.
        QCOMPARE(*window.deadline(), m_clock.continuousTime() + 30.0);
        // A change of the wall clock does not open it; time passing does.
        m_clock.setWallTime(m_clock.wallTime() + 3600);
        QVERIFY(window.isWaiting());
        m_clock.advance(30);
        QVERIFY(!window.isWaiting());
        // The old deadline is reached by now, so even a delay of one second lies beyond it and
        // closes the window again.
        window.note(refusal(1.0));
        QVERIFY(window.isWaiting());
    }

    // The raw names are matched with their case, and an unknown name gives no zone instead of a
    // default one.
    void familyZonesMatchTheirExactNames()
    {
        QCOMPARE(FamilyZones::fromRawValue("FamilyControl"), std::optional(FamilyZone::control));
        QCOMPARE(FamilyZones::fromRawValue("ChildActivity"), std::optional(FamilyZone::activity));
        QCOMPARE(FamilyZones::fromRawValue("familycontrol"), std::nullopt);
        QCOMPARE(FamilyZones::allCases.front(), FamilyZone::control);
        QCOMPARE(FamilyZones::title(FamilyZone::activity), QStringLiteral("孩子活动区"));
    }

    void receiveCodeNeedsAnAvailableAccount()
    {
        HouseholdCloud cloud;
        // The arrow reaches the pairing service of this account, while side.account and
        // side.container are the fixture's own members.
        FamilyAccount side = cloud.open();
        QCOMPARE(awaitCloud(side->receiveCode()), QStringLiteral("KV1.") + side.account);
        // Changed only after a code was given out, so the refusal below can come from nothing but
        // the account's status.
        CloudFaults(cloud.folder()).setAccountStatus(side.account, CloudAccountStatus::TemporarilyUnavailable);
        QCOMPARE(pairingFailureOf([&] { awaitCloud(side->receiveCode()); }),
                 QStringLiteral("此设备的 iCloud 账户暂不可用。请检查 iCloud 登录和网络后刷新。"));
    }

    // Each row expects one of three endings: a sentence for a PairingFailure, a code for a
    // CloudError, or neither for a returned record. firstWritten is a column of its own because
    // what the caller is told and what the server holds can differ.
    void anAtomicSaveIsJudgedByTheFirstRecordsOwnResult_data()
    {
        QTest::addColumn<SaveFault>("fault");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<int>("code"); // 0: none
        QTest::addColumn<bool>("firstWritten");
        const QString conflict = QStringLiteral("云端记录刚被更新，请核对最新内容后重试。");
        const int batch = int(CloudErrorCode::BatchRequestFailed);
        QTest::newRow("all saved") << SaveFault::None << QString() << 0 << true;
        QTest::newRow("the first record is stale") << SaveFault::FirstStale << conflict << 0 << false;
        // Here nothing is wrong with "first" itself, so its own result only says that the batch
        // failed; the conflict sentence is kept for a stale "first".
        QTest::newRow("a further record is stale") << SaveFault::FurtherStale << QString() << batch << false;
        QTest::newRow("the first record over quota") << SaveFault::FirstQuota << QString() << int(CloudErrorCode::QuotaExceeded) << false;
        QTest::newRow("a further record over quota") << SaveFault::FurtherQuota << QString() << batch << false;
        QTest::newRow("a deletion refused") << SaveFault::DeletionRefused << QString() << batch << false;
        // The server did write the batch, but without a result for "first" the caller may not take
        // it as saved.
        QTest::newRow("the first result lost") << SaveFault::FirstResultLost << QStringLiteral("iCloud 未确认保存。") << 0 << true;
        QTest::newRow("a further record of another zone refused")
            << SaveFault::OtherZoneQuota << QString() << int(CloudErrorCode::PartialFailure) << true;
    }

    // Stores three records, plants one fault, then saves two of them and deletes the third in one
    // call. The outcome is judged twice: by what the call returned or threw, and by what a fresh
    // read finds on the server.
    void anAtomicSaveIsJudgedByTheFirstRecordsOwnResult()
    {
        QFETCH(SaveFault, fault);
        QFETCH(QString, sentence);
        QFETCH(int, code);
        QFETCH(bool, firstWritten);
        HouseholdCloud cloud;
        FamilyAccount side = cloud.open();
        CloudDatabase database = side.container->privateDatabase();
        const CloudZoneID zone(QStringLiteral("KivoraParents"));
        const CloudZoneID otherZone(QStringLiteral("KivoraOther"));
        awaitCloud(database.saveZone(zone));
        awaitCloud(database.saveZone(otherZone));
        // Gives back the copy the server answered with. A later save has to start from the newest
        // such copy, or it counts as stale.
        const auto stored = [&](const QString &name, const CloudZoneID &in) {
            CloudRecord record(QStringLiteral("KVChild"), CloudRecordID(name, in));
            setRecordPayload(record, QJsonObject{{"v", "old"}});
            return awaitCloud(database.saveRecord(record));
        };
        const auto payloadOf = [&](const CloudRecordID &id) { return recordPayloadJson(awaitCloud(database.fetchRecord(id))); };
        CloudRecord first = stored(QStringLiteral("first"), zone);
        // Atomicity holds within one zone, so the row about another zone has to keep "further" out
        // of the zone of "first".
        CloudRecord further = stored(QStringLiteral("further"), fault == SaveFault::OtherZoneQuota ? otherZone : zone);
        const CloudRecordID gone = stored(QStringLiteral("gone"), zone).recordID();
        // A stale copy: the server's copy was saved again after it was read.
        if (fault == SaveFault::FirstStale || fault == SaveFault::FurtherStale)
            awaitCloud(database.saveRecord(fault == SaveFault::FirstStale ? first : further));

        // Planted only now, because the saves that set up the records are ModifyRecords operations
        // too and would run into the faults.
        CloudFaults faults(cloud.folder());
        if (fault == SaveFault::FirstQuota)
            faults.failRecord(CloudOperation::ModifyRecords, "first", CloudErrorCode::QuotaExceeded);
        if (fault == SaveFault::FurtherQuota || fault == SaveFault::OtherZoneQuota)
            faults.failRecord(CloudOperation::ModifyRecords, "further", CloudErrorCode::QuotaExceeded);
        if (fault == SaveFault::DeletionRefused)
            faults.failRecord(CloudOperation::ModifyRecords, "gone", CloudErrorCode::PermissionFailure);
        if (fault == SaveFault::FirstResultLost)
            faults.dropResults(CloudOperation::ModifyRecords);

        // Changed after the stale rows saved their copies again, so "new" can reach the server
        // only through the save under test.
        setRecordPayload(first, QJsonObject{{"v", "new"}});
        setRecordPayload(further, QJsonObject{{"v", "new"}});
        std::optional<CloudRecord> saved;
        QString thrownSentence;
        int thrownCode = 0;
        try {
            saved = awaitCloud(side->saveRecord(first, {further}, {gone}));
        } catch (const PairingFailure &failure) {
            thrownSentence = failure.message();
        } catch (const CloudError &error) {
            thrownCode = error.codeValue();
        }
        QCOMPARE(thrownSentence, sentence);
        QCOMPARE(thrownCode, code);
        // A record comes back exactly when neither a sentence nor a code is expected.
        QCOMPARE(saved.has_value(), sentence.isEmpty() && code == 0);
        if (saved)
            QCOMPARE(recordPayloadJson(*saved), QJsonValue(QJsonObject{{"v", "new"}}));
        // Read from the server rather than from the result: in the row with the lost result the
        // call throws and yet "new" is stored.
        QCOMPARE(payloadOf(first.recordID()) == QJsonValue(QJsonObject{{"v", "new"}}), firstWritten);
        // The zone of "first" stands or falls as one.
        QCOMPARE(cloudFailure(database.fetchRecord(gone)).has_value(), firstWritten);
        if (fault == SaveFault::OtherZoneQuota)
            QCOMPARE(payloadOf(further.recordID()), QJsonValue(QJsonObject{{"v", "old"}}));
    }

    // The flag of each ensure call picks the database, true for the shared one and false for the
    // private one, and the fetches look in the matching place.
    void subscriptionsAreMadeOnceAndNeverReplaced()
    {
        HouseholdCloud cloud;
        FamilyAccount side = cloud.open();
        awaitCloud(side->ensureAuditEventSubscription(true));
        QCOMPARE(awaitCloud(side.container->sharedDatabase().fetchSubscription("kivora-parent-audit-events")),
                 CloudSubscription("kivora-parent-audit-events", "KVActivityEvent", true));
        // The same subscription must not turn up in the private database as well.
        QVERIFY(cloudFailure(side.container->privateDatabase().fetchSubscription("kivora-parent-audit-events")));
        // One that exists is left as it is, even when it differs.
        awaitCloud(side.container->privateDatabase().saveSubscription(CloudSubscription("kivora-mac-policy-v1", "KVOther")));
        // Finds the KVOther subscription stored under its id just before and has to accept it,
        // although the record type is not its own.
        awaitCloud(side->ensureChildRecordSubscription(FamilyPairing::ChildRecordSubscription::macPolicy, false));
        QCOMPARE(awaitCloud(side.container->privateDatabase().fetchSubscription("kivora-mac-policy-v1")).recordType,
                 QStringLiteral("KVOther"));
        awaitCloud(side->ensureChildRecordSubscription(FamilyPairing::ChildRecordSubscription::trainingBackup, false));
        awaitCloud(side->ensureVideoReviewSubscription(false));
        QCOMPARE(awaitCloud(side.container->privateDatabase().fetchSubscription("kivora-parent-activity-v1")).recordType,
                 QStringLiteral("KVTrainingBackup"));
        QCOMPARE(awaitCloud(side.container->privateDatabase().fetchSubscription("kivora-parent-video-reviews-v1")).recordType,
                 QStringLiteral("KVVideoLibraryReport"));
        // A failed look-up other than "unknown" passes through and saves nothing.
        CloudFaults(cloud.folder()).failNext(CloudOperation::Subscriptions, CloudErrorCode::NetworkFailure);
        // The earlier call with false made this subscription in the private database only. Asking
        // for the shared one therefore needs a new look-up, which meets the planted failure.
        const std::optional<CloudError> failure = cloudFailure(side->ensureVideoReviewSubscription(true));
        QVERIFY(failure);
        QCOMPARE(failure->code(), CloudErrorCode::NetworkFailure);
        // Creating the subscription after a failed look-up could replace one that exists, so the
        // shared database has to be still without it.
        QVERIFY(cloudFailure(side.container->sharedDatabase().fetchSubscription("kivora-parent-video-reviews-v1")));
    }
};

KIVORA_REGISTER_TEST(FamilyTransportTest)
#include "FamilyTransportTest.moc"
