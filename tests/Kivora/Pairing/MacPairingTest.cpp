// The pairing model on a real cloud folder: the installation identifier, the coalescing of
// pass requests, the re-binding after an account change, each class of pass failure, the
// household road with the parents' side in another process, and overlapping passes.
#include "tests/Kivora/Pairing/PairingHome.h"

#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/Household/InactiveDeviceBinding.h"
#include "KivoraPlatform/Cloud/CloudError.h"
#include "tests/support/TestRegistry.h"

#include <QJsonArray>
#include <QPointer>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

// The whole sentence for a rejected request; 15 is the number of that error code. The status test
// uses it as the expected start of the message.
const QString cloudRejected =
    QStringLiteral("iCloud 拒绝了共享区查询（CloudKit 15）。可粘贴家长的两份邀请直接接受，或稍后刷新。");

/// A household sync that waits at `gate` and then fails with `failure`, or succeeds.
struct HeldSync {
    // Open unless a test closes it, so a hook with an untouched gate runs straight through.
    Gate gate;
    std::exception_ptr failure;
    int runs = 0;

    auto hook()
    {
        return [this](QList<MacAssignment>, QUuid, FamilyStatus, qint64) -> QCoro::Task<QStringList> {
            // Counted before the wait, so a test can tell from `runs` that a pass has arrived at
            // the gate.
            ++runs;
            co_await gate.pass();
            // Read only after the gate, so a test can set or clear `failure` between two passes
            // and keep the same hook.
            if (failure)
                std::rethrow_exception(failure);
            co_return QStringList();
        };
    }
};

/// A call of the service that no pass of the model waits for: the chat session's calls and
/// the PIN reading, each on an endpoint of a household that does not exist.
QCoro::Task<> unheldCall(FamilyPairing &service, const QString &road)
{
    // Both values live in the coroutine's frame, so they last until the awaited call has ended,
    // whatever the caller does meanwhile.
    const PINBinding pinBinding{QStringLiteral("admin-pin"), QString(),
                                CloudZoneID(QStringLiteral("FamilyControl"), QStringLiteral("_owner")), std::nullopt};
    const ChatEndpoint endpoint{QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid(), 1,
                                QStringLiteral("_owner"), std::nullopt, std::nullopt, std::nullopt};
    // `road` is a reference, but it is compared only before the first wait. Any name other than
    // the three listed leads to the PIN reading.
    if (road == "contacts")
        co_await service.chatContacts(endpoint);
    else if (road == "page")
        co_await service.chatPage(endpoint, std::nullopt);
    else if (road == "subscription")
        co_await service.ensureChatSubscription(false, true);
    else
        co_await service.familyPIN(pinBinding);
}

} // namespace

// Each test builds its own models and fixtures, so faults, versions and messages do not carry
// over. Many checks rely on `version()`: a pass that really starts raises it by one, as does a
// re-binding, while a request that is merged or refused leaves it alone.
class MacPairingTest : public QObject {
    Q_OBJECT

private slots:
    void installationIsKeptOrMade_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("kept");
        QTest::newRow("none stored") << QString() << false;
        QTest::newRow("a UUID") << QStringLiteral("0F4C2D3E-8B1A-4C5D-9E6F-7A8B9C0D1E2F") << true;
        // Guards against normalising: the text must come back in lower case exactly as stored.
        QTest::newRow("lower case UUID") << QStringLiteral("0f4c2d3e-8b1a-4c5d-9e6f-7a8b9c0d1e2f") << true;
        QTest::newRow("not a UUID") << QStringLiteral("KV-not-a-uuid") << false;
    }

    void installationIsKeptOrMade()
    {
        QFETCH(QString, stored);
        QFETCH(bool, kept);
        QTemporaryDir folder;
        UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
        // With an empty `stored` the key is not set at all, which is the state of a first launch.
        if (!stored.isEmpty())
            defaults.set(MacPairing::installationKey, stored);
        // The defaults are the only service given; making the model and reading its installation
        // needs no other.
        MacPairing::Services services;
        services.defaults = &defaults;
        MacPairing first(services);
        QVERIFY(!QUuid::fromString(first.installation()).isNull());
        // Compared as text and not as a UUID, so a change of case would fail. In the other rows it
        // is enough that the new value parses as a UUID.
        if (kept)
            QCOMPARE(first.installation(), stored);
        // A value that was made, also one that replaced unusable text, must be written back, or
        // the next model would make another.
        QCOMPARE(defaults.string(MacPairing::installationKey), first.installation());
        // The next launch reads the same value again.
        MacPairing second(services);
        QCOMPARE(second.installation(), first.installation());
        QCOMPARE(second.statusMessage(), MacPairing::checkingText);
    }

    void requestsDuringAPassLeadToOneMorePass()
    {
        PairingHome home;
        // Holds the first pass for 300 ms at its account check, so that the three requests below
        // arrive while it is running.
        home.faults.delayNext(CloudOperation::AccountStatus, 300, 1, home.computerAccount);
        home.pairing.requestRefresh();
        QVERIFY(home.pairing.refreshing());
        QCOMPARE(home.pairing.version(), 1);
        // The requests only set a flag. Version 1 for the running pass plus one pass for all three
        // gives the 2 expected below; a pass for each request would give 4.
        for (int request = 0; request < 3; ++request)
            home.pairing.requestRefresh();
        QVERIFY(home.pairing.refreshAfterCurrent());
        QTRY_VERIFY_WITH_TIMEOUT(!home.pairing.refreshing(), 20000);
        QCOMPARE(home.pairing.version(), 2);
        QVERIFY(!home.pairing.refreshAfterCurrent());
        QVERIFY(home.pairing.lastSync().has_value());
        QVERIFY(home.pairing.deviceCode().startsWith(QStringLiteral("KV2.") + home.pairing.installation() + u'.'));
        QVERIFY(home.pairing.accountCode().startsWith(QStringLiteral("KV1.")));
    }

    void rebindingDropsTheOldBinding()
    {
        PairingHome home;
        // A complete pass first, so that there is a device code and a sync time to lose.
        awaitPass(home.pairing.refresh());
        // Both problems are set by hand so that the re-binding has something to clear.
        home.pairing.setError(QStringLiteral("邀请链接无效。"));
        home.pairing.setPINProblem(QStringLiteral("家庭 PIN 数据无效，请检查 iCloud。"));
        QVERIFY(!home.pairing.deviceCode().isEmpty());

        // A pass that is running when the account changes ends stale and leaves `refreshing`
        // to the next pass.
        home.faults.delayNext(CloudOperation::FetchRecords, 300, 1, home.computerAccount);
        // A QCoro task starts at once and runs to its first wait, so the pass has already raised
        // the version when it is read on the next line.
        QCoro::Task<> running = home.pairing.refresh();
        const qint64 version = home.pairing.version();
        const qint64 pinEpoch = home.pairing.pinEpoch();
        home.pairing.rebindProfiles();
        QCOMPARE(home.pairing.version(), version + 1);
        QCOMPARE(home.pairing.pinEpoch(), pinEpoch + 1);
        QCOMPARE(home.pairing.deviceCode(), QString());
        QCOMPARE(home.pairing.statusMessage(), MacPairing::accountChangedText);
        // Everything learned under the old account goes at once, without waiting for the held pass
        // to finish.
        QVERIFY(!home.pairing.lastSync() && !home.pairing.error() && !home.pairing.pinProblem());
        QVERIFY(!home.pairing.assignmentMessage() && !home.pairing.subscribed());
        // The held pass ends after the re-binding. It must neither bring back a device code nor
        // replace the account-changed message.
        awaitPass(std::move(running));
        QVERIFY(home.pairing.refreshing());
        QCOMPARE(home.pairing.statusMessage(), MacPairing::accountChangedText);
        QCOMPARE(home.pairing.deviceCode(), QString());
        // A fresh pass fills in the new binding and is the one that ends `refreshing`.
        awaitPass(home.pairing.refresh());
        QVERIFY(!home.pairing.refreshing());
        QVERIFY(!home.pairing.deviceCode().isEmpty());
    }

    // Operation and code travel as plain ints and are cast back in the test. A `retryAfter` of 0
    // means that the error carries no retry time.
    void statusFailures_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("retryAfter");
        QTest::addColumn<QString>("messageStart");
        QTest::addColumn<bool>("accountCode");
        QTest::addColumn<bool>("deviceCode");
        const int account = int(CloudOperation::AccountStatus);
        const int fetch = int(CloudOperation::FetchRecords);
        const int network = int(CloudErrorCode::NetworkFailure);
        // The two codes fail separately: a fault in the account status costs the account code but
        // leaves the device code.
        QTest::newRow("receive code, network") << account << network << 0 << QStringLiteral("无法验证配对：") << false << true;
        QTest::newRow("status, rejected (15)") << fetch << int(CloudErrorCode::ServerRejectedRequest) << 0 << cloudRejected
                                               << true << true;
        // Of the two fetch failures, only this one also leaves the device code empty, and it is
        // the only row that opens a retry window.
        QTest::newRow("status, busy with retry-after")
            << fetch << int(CloudErrorCode::ServiceUnavailable) << 30 << QStringLiteral("无法验证配对：") << true << false;
    }

    void statusFailures()
    {
        QFETCH(int, operation);
        QFETCH(int, code);
        QFETCH(int, retryAfter);
        QFETCH(QString, messageStart);
        QFETCH(bool, accountCode);
        QFETCH(bool, deviceCode);
        PairingHome home;
        // A single fault, so the second pass below can succeed unless the retry window keeps it
        // from starting.
        home.faults.failNext(CloudOperation(operation), CloudErrorCode(code), 1,
                             retryAfter ? std::optional<double>(retryAfter) : std::nullopt, home.computerAccount);
        awaitPass(home.pairing.refresh());
        QVERIFY2(home.pairing.statusMessage().startsWith(messageStart), qPrintable(home.pairing.statusMessage()));
        QVERIFY(home.pairing.offline());
        QCOMPARE(home.pairing.accountCode().startsWith(QStringLiteral("KV1.")), accountCode);
        QCOMPARE(home.pairing.deviceCode().isEmpty(), !deviceCode);
        QVERIFY(!home.pairing.lastSync());
        QVERIFY(!home.pairing.refreshing());
        QCOMPARE(home.pairing.retryWaiting(), retryAfter > 0);

        // Inside the retry window a pass returns at once; otherwise the next pass recovers.
        const qint64 version = home.pairing.version();
        // The version shows whether this pass ran: unchanged inside the window, where the offline
        // state also stays; one higher otherwise, with the fault gone and a sync time recorded.
        awaitPass(home.pairing.refresh());
        if (retryAfter) {
            QCOMPARE(home.pairing.version(), version);
            QVERIFY(home.pairing.offline());
        } else {
            QCOMPARE(home.pairing.version(), version + 1);
            QVERIFY(!home.pairing.offline());
            QVERIFY(home.pairing.lastSync().has_value());
        }
    }

    void householdRoad()
    {
        PairingHome home;
        // Joined without any child yet, so the first pass reports 0 children and subscribes to
        // nothing.
        home.joinHousehold();
        awaitPass(home.pairing.refresh());
        QCOMPARE(home.pairing.assignmentMessageText(), QStringLiteral("本机已加入家庭，已分配 0 个孩子档案。"));
        QVERIFY(!home.pairing.offline());
        QVERIFY(!home.pairing.subscribed());

        home.assignChild(QStringLiteral("小明"));
        QList<MacAssignment> synced;
        // The hook takes over the household step and notes what the pass hands it: the one
        // assignment that the message also counts.
        home.syncHousehold = [&synced](QList<MacAssignment> assignments, QUuid, FamilyStatus,
                                       qint64) -> QCoro::Task<QStringList> {
            synced = assignments;
            co_return QStringList();
        };
        awaitPass(home.pairing.refresh());
        QCOMPARE(home.pairing.assignmentMessageText(), QStringLiteral("本机已加入家庭，已分配 1 个孩子档案。"));
        QCOMPARE(synced.size(), 1);
        // The device zones belong to the parents' account: the assignment pushes are subscribed.
        QVERIFY(home.pairing.subscribed());
        // Holds while the journal is still syncing and, once it has stopped, only if it left no
        // problem, so the check does not depend on how far it has come.
        QVERIFY(home.journal.syncing() || !home.journal.syncProblem());
    }

    // "inactive" and "28" are keys that choose an exception type; the other texts become the
    // message of a `PairingFailure`. `lost` expects the household link to be reset, and
    // `securityEvent` expects a new health event.
    void householdStepFailures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("lost");
        QTest::addColumn<bool>("securityEvent");
        QTest::newRow("sentence") << QStringLiteral("家庭或设备绑定已经变化。") << false << false;
        QTest::newRow("inactive binding") << QStringLiteral("inactive") << true << false;
        QTest::newRow("zone deleted (28)") << QStringLiteral("28") << true << false;
        // Has the same exception type as the first row, so the sentence alone makes the difference
        // between a plain failure and a security event.
        QTest::newRow("signature check") << QStringLiteral("钱包签名校验失败。") << false << true;
    }

    void householdStepFailures()
    {
        QFETCH(QString, failure);
        QFETCH(bool, lost);
        QFETCH(bool, securityEvent);
        PairingHome home;
        home.joinHousehold();
        HeldSync sync;
        if (failure == QLatin1String("inactive"))
            sync.failure = std::make_exception_ptr(InactiveDeviceBinding(QStringLiteral("设备分配数据不一致。")));
        else if (failure == QLatin1String("28"))
            sync.failure = std::make_exception_ptr(CloudError(CloudErrorCode::UserDeletedZone, QStringLiteral("zone deleted")));
        else
            sync.failure = std::make_exception_ptr(PairingFailure(failure));
        home.syncHousehold = sync.hook();
        QSignalSpy resets(&home.session, &ChildSession::householdLinkWillReset);
        // Counted beforehand because only an increase matters; events from setting up the
        // household must not be mistaken for the expected one.
        const qsizetype eventsBefore = home.health.events().size();

        awaitPass(home.pairing.refresh());
        QVERIFY2(home.pairing.assignmentMessageText().startsWith(QStringLiteral("孩子档案同步：")),
                 qPrintable(home.pairing.assignmentMessageText()));
        QVERIFY(home.pairing.offline());
        // Checked in both directions: an ordinary sentence or a signature failure must not reset
        // the link.
        QCOMPARE(resets.count() > 0, lost);
        QCOMPARE(home.health.events().size() > eventsBefore, securityEvent);
        if (securityEvent)
            QCOMPARE(home.health.events().constLast().message, QStringLiteral("账本签名校验失败，请检查已确认的云端记录"));

        // The next pass tries again and, with the failure gone, reports the binding.
        sync.failure = nullptr;
        awaitPass(home.pairing.refresh());
        QCOMPARE(home.pairing.assignmentMessageText(), QStringLiteral("本机已加入家庭，已分配 0 个孩子档案。"));
        QVERIFY(!home.pairing.offline());
    }

    // A newer parents' app writes a child's assignment with a command this computer does not
    // know: the pass goes on (the household sync keeps that child as it was), the record is
    // reported once, still counted as this computer's child, and read again once it reads.
    void unreadableAssignmentIsReportedOnceAndThePassGoesOn()
    {
        PairingHome home;
        home.joinHousehold();
        home.assignChild(QStringLiteral("小明"));
        int syncs = 0;
        home.syncHousehold = [&syncs](QList<MacAssignment>, QUuid, FamilyStatus, qint64) -> QCoro::Task<QStringList> {
            ++syncs;
            co_return QStringList();
        };
        awaitPass(home.pairing.refresh());
        QCOMPARE(syncs, 1);

        // A second container on the same cloud folder, under the parents' account and with its own
        // defaults, lets this process write as the parents do.
        QTemporaryDir parentsSide;
        UserDefaults parentsDefaults(parentsSide.filePath(QStringLiteral("defaults.json")));
        CloudContainer parentsCloud(home.cloud, home.parentsAccount);
        FamilyPairing parents(parentsCloud, parentsDefaults);
        // The default owner name means the account that asks. Here that is the parents' account,
        // which holds the control zone of this installation.
        const CloudZoneID control = DeviceZones::control(QUuid::fromString(home.pairing.installation()),
                                                         QString::fromLatin1(CloudZoneID::currentUserDefaultName));
        CloudRecord assigned = awaitCloud(parents.records(QStringLiteral("KVAssignedChild"), control)).value(0);
        // Copied before the payload is changed, to have the readable content for the repair below.
        const CloudRecord readable = assigned;
        QJsonObject child = recordPayloadJson(assigned).toObject();
        child.insert(QStringLiteral("commands"),
                     QJsonArray{QJsonObject{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                                            {QStringLiteral("action"), QStringLiteral("pauseGames")}}});
        setRecordPayload(assigned, child);
        awaitCloud(parents.saveRecord(assigned));

        awaitPass(home.pairing.refresh());
        // The count goes from 1 to 2, so the household step ran despite the unreadable record.
        QCOMPARE(syncs, 2);
        // Only the start is compared, so any detail that follows the decoding sentence is left
        // open.
        QVERIFY2(home.pairing.assignmentMessageText().startsWith(QStringLiteral("孩子档案同步：有一条设备分配无法读取，已跳过：")
                                                                 + DecodingError::sentence),
                 qPrintable(home.pairing.assignmentMessageText()));
        QVERIFY(!home.pairing.offline());
        awaitPass(home.pairing.refresh());
        QCOMPARE(syncs, 3);
        // The record is still unreadable, but the report is not repeated, and the count of 1
        // includes that child.
        QCOMPARE(home.pairing.assignmentMessageText(), QStringLiteral("本机已加入家庭，已分配 1 个孩子档案。"));

        // The stored record is fetched again and only its payload is put back, so the save builds
        // on the record's current state and not on the old copy.
        CloudRecord restored = awaitCloud(parents.records(QStringLiteral("KVAssignedChild"), control)).value(0);
        setRecordPayload(restored, recordPayloadJson(readable));
        awaitCloud(parents.saveRecord(restored));
        awaitPass(home.pairing.refresh());
        QCOMPARE(syncs, 4);
        QCOMPARE(home.pairing.assignmentMessageText(), QStringLiteral("本机已加入家庭，已分配 1 个孩子档案。"));
    }

    void skippedChildrenAreListedAndThePassGoesOn()
    {
        PairingHome home;
        home.joinHousehold();
        home.syncHousehold = [](QList<MacAssignment>, QUuid, FamilyStatus, qint64) -> QCoro::Task<QStringList> {
            // Returned sentences, unlike a thrown failure, are joined into one message with "；"
            // and leave the computer online with a sync time.
            co_return QStringList{QStringLiteral("小明：这条家庭规则已经过期。"), QStringLiteral("小红：请检查家庭时区。")};
        };
        awaitPass(home.pairing.refresh());
        QCOMPARE(home.pairing.assignmentMessageText(),
                 QStringLiteral("孩子档案同步：小明：这条家庭规则已经过期。；小红：请检查家庭时区。"));
        QVERIFY(!home.pairing.offline());
        QVERIFY(home.pairing.lastSync().has_value());
    }

    void anOverlappedPassWritesNothing()
    {
        PairingHome home;
        home.joinHousehold();
        HeldSync older;
        // Closed before the hook is installed, so the older pass cannot slip through.
        older.gate.close();
        older.failure = std::make_exception_ptr(PairingFailure(QStringLiteral("家庭授权已变化，请刷新。")));
        home.syncHousehold = older.hook();
        QCoro::Task<> first = home.pairing.refresh();
        // Waits until the older pass is really inside the household step; starting the newer one
        // earlier would test a different overlap.
        QTRY_COMPARE_WITH_TIMEOUT(older.runs, 1, 20000);

        // A newer pass runs to its end while the older one waits.
        home.syncHousehold = {};
        awaitPass(home.pairing.refresh());
        QCOMPARE(home.pairing.assignmentMessageText(), QStringLiteral("本机已加入家庭，已分配 0 个孩子档案。"));
        // The newer pass clears the flag by itself, although the older one has not ended.
        QVERIFY(!home.pairing.refreshing());

        // The older pass now goes on with a failure that would normally give a sync message and
        // the offline state. The checks below require the newer pass's results to stand.
        older.gate.open();
        awaitPass(std::move(first));
        QCOMPARE(home.pairing.assignmentMessageText(), QStringLiteral("本机已加入家庭，已分配 0 个孩子档案。"));
        QVERIFY(!home.pairing.offline());
        QVERIFY(!home.pairing.refreshing());
    }

    void unpairedComputerReleasesFamilyProfiles()
    {
        PairingHome home;
        home.pairing.setShowing(true);
        awaitPass(home.pairing.refresh());
        QVERIFY(!home.pairing.assignmentMessage());
        QVERIFY(!home.pairing.offline());
        QVERIFY(!home.pairing.hasFamily());
        // Without a household there is no endpoint to return, so the caller gets an exception and
        // not an empty value.
        QVERIFY_THROWS_EXCEPTION(PairingFailure, awaitCloud(home.pairing.pairedEndpoint()));
    }

    // A call waiting on the cloud when the model goes (quit, sign-out) resumes on a live
    // service, which goes once the call has ended.
    void aWaitingCallKeepsTheService_data()
    {
        QTest::addColumn<QString>("road");
        // Each name is both the row's tag and the road handed to `unheldCall`; "PIN" reaches its
        // last branch.
        for (const char *road : {"contacts", "page", "subscription", "PIN"})
            QTest::newRow(road) << QString::fromLatin1(road);
    }

    void aWaitingCallKeepsTheService()
    {
        QFETCH(QString, road);
        PairingHome home;
        // A second model on the same services, so it can be destroyed while the fixture and its
        // cloud stay alive.
        auto pairing = std::make_unique<MacPairing>(home.services());
        FamilyPairing &service = pairing->service();
        // A `QPointer` turns null when its object is destroyed, so it shows the service's lifetime
        // without prolonging it.
        const QPointer<FamilyPairing> watched(&service);
        // Every operation a road can start with waits, so no road ends before the model goes.
        for (const CloudOperation operation : {CloudOperation::AccountStatus, CloudOperation::FetchRecords,
                                               CloudOperation::ZoneChanges, CloudOperation::Zones,
                                               CloudOperation::Subscriptions})
            home.faults.delayNext(operation, 300, 20);
        // Set on success and on failure alike, because the wrapper swallows the exception.
        bool ended = false;
        // Kept in a named variable because a lambda coroutine reads its captures from the lambda
        // object, which must therefore outlive the wait. The task is taken by value so that the
        // coroutine's frame owns it.
        auto call = [&ended](QCoro::Task<> waiting) -> QCoro::Task<> {
            try {
                co_await std::move(waiting);
            } catch (const std::exception &) {
                // The household does not exist: only the end matters here.
            }
            ended = true;
        };
        QCoro::Task<> running = call(unheldCall(service, road));
        // Shows that the call is still waiting; had it already ended, the reset below would prove
        // nothing.
        QVERIFY(!ended);
        pairing.reset();
        // Checked directly after the model is gone, before the event loop runs again and the
        // delayed answers can arrive.
        QVERIFY2(watched, "the service went while a call waited on it");
        QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
        // The other half of the rule: once the call has ended, the service must go too and not
        // stay behind as a leak.
        QTRY_VERIFY_WITH_TIMEOUT(!watched, 5000);
        // Each operation was given up to 20 delays, more than one road uses, so the rest are
        // dropped.
        home.faults.clear();
    }
};

KIVORA_REGISTER_TEST(MacPairingTest)
#include "MacPairingTest.moc"
