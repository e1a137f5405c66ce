#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

using namespace kivora;
using namespace kivora::testing;

namespace {

using Kind = WalletEvent::Kind;

const Date afternoon = wednesdayAfternoon();
const QString today = wednesday;
const QUuid session = QUuid::fromString(QStringLiteral("5A4B3C2D-1E0F-4A9B-8C7D-6E5F4A3B2C1D"));

/// A ledger under Shanghai rules.
class ViewingLedger : public LedgerStore {
public:
    ViewingLedger() { setRules(shanghaiRules()); }

    /// Banks `seconds` of viewing as if bought with tickets.
    void bank(qint64 seconds)
    {
        append(ledgerEvent(WalletEventID::redeem(QUuid::createUuid()), Kind::redeem, 0, afternoon, today, seconds));
    }

    QList<Kind> kinds()
    {
        QList<Kind> kinds;
        for (const WalletEvent &event : events())
            kinds.append(event.kind);
        return kinds;
    }

    AppliedRewards policy()
    {
        return *write([](Database &database) {
            return RewardState::readAppliedRewards(RewardState::Key::policy, database);
        });
    }
};

class ViewingRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void freeVideoTimeKeepsTheLargestReportPerSession()
    {
        ViewingLedger ledger;
        TrainingStore &store = ledger.store();
        const FreeVideoUsage empty = store.freeVideoUsage(shanghaiRules(), afternoon);
        QCOMPARE(empty.watchedMilliseconds, 0);
        QCOMPARE(empty.limitMinutes, 60);

        for (const qint64 milliseconds : {90000, 60000, 120000, 0, -5})
            store.recordFreeVideoTime(today, session, milliseconds);
        QCOMPARE(store.freeVideoUsage(shanghaiRules(), afternoon).watchedMilliseconds, 120000);
        store.recordFreeVideoTime(today, QUuid::createUuid(), 1000);
        store.recordFreeVideoTime("2024-03-14", session, 7000);
        QCOMPARE(store.freeVideoUsage(shanghaiRules(), afternoon).watchedMilliseconds, 121000);
        QCOMPARE(ledger.count("SELECT count(*) FROM freeVideoPlayback"), 3);
    }

    void watchTakesAtMostWhatIsWatchable_data()
    {
        QTest::addColumn<qint64>("banked");
        QTest::addColumn<qint64>("watched");
        QTest::addColumn<qint64>("recorded");
        QTest::newRow("more watched than watchable") << qint64(30) << qint64(50) << qint64(-30);
        QTest::newRow("within what is watchable") << qint64(600) << qint64(50) << qint64(-50);
        QTest::newRow("nothing watchable") << qint64(0) << qint64(50) << qint64(0);
        QTest::newRow("nothing watched") << qint64(600) << qint64(0) << qint64(0);
    }

    void watchTakesAtMostWhatIsWatchable()
    {
        QFETCH(qint64, banked);
        QFETCH(qint64, watched);
        QFETCH(qint64, recorded);
        ViewingLedger ledger;
        if (banked > 0)
            ledger.bank(banked);
        ledger.store().recordWatch(watched, session, 1, afternoon);
        // The same record again counts once.
        ledger.store().recordWatch(watched, session, 1, afternoon);
        const QString id = WalletEventID::watch(session, 1);
        QList<WalletEvent> watches;
        for (const WalletEvent &event : ledger.events())
            if (event.id == id)
                watches.append(event);
        QCOMPARE(watches.size(), recorded ? 1 : 0);
        if (recorded) {
            QCOMPARE(watches.at(0), (WalletEvent{id, Kind::watch, afternoon, today, 0, recorded, "观看视频", 0,
                                                 std::nullopt}));
        }
    }

    void localAdjustments_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("largest reward") << qint64(10000) << "  表现很好\n" << true;
        QTest::newRow("largest deduction") << qint64(-10000) << "没有完成作业" << true;
        QTest::newRow("beyond the largest reward") << qint64(10001) << "表现很好" << false;
        QTest::newRow("beyond the largest deduction") << qint64(-10001) << "表现很好" << false;
        QTest::newRow("nothing") << qint64(0) << "表现很好" << false;
        QTest::newRow("blank reason") << qint64(5) << " \n\t " << false;
    }

    void localAdjustments()
    {
        QFETCH(qint64, amount);
        QFETCH(QString, reason);
        QFETCH(bool, accepted);
        ViewingLedger ledger;
        const QUuid adjustment = QUuid::createUuid();
        const QString refusal = test::pairingFailureOf([&] {
            ledger.store().localAdjustment(amount, reason, adjustment, afternoon);
            ledger.store().localAdjustment(amount, reason, adjustment, afternoon);
        });
        QCOMPARE(refusal, accepted ? QString() : QStringLiteral("请填写有效的心愿券张数和奖惩原因。"));
        const QList<WalletEvent> events = ledger.events();
        QCOMPARE(events.size(), accepted ? 1 : 0);
        if (accepted) {
            QCOMPARE(events.at(0).id, WalletEventID::parentMac(adjustment));
            QCOMPARE(events.at(0).kind, Kind::adjustment);
            QCOMPARE(events.at(0).stars, amount);
            QCOMPARE(events.at(0).note, QStringLiteral("本机家长 · ") + reason.trimmed());
        }
    }

    void dayPauseWritesOnlyChanges()
    {
        ViewingLedger ledger;
        TrainingStore &store = ledger.store();
        store.setLocalViewingPause(false, afternoon);
        store.setLocalViewingPause(true, afternoon);
        store.setLocalViewingPause(true, afternoon);
        store.setLocalViewingPause(false, afternoon);
        store.setLocalViewingPause(true, afternoon);
        QCOMPARE(ledger.kinds(), (QList<Kind>{Kind::localPause, Kind::localResume, Kind::localPause}));
        const WalletEvent pause = ledger.events().at(0);
        QVERIFY(pause.id.startsWith(QStringLiteral("parent_mac:viewing:")));
        QCOMPARE(pause.note, QStringLiteral("本机家长暂停了今天的观看"));
        QCOMPARE(ledger.events().at(1).note, QStringLiteral("本机家长恢复了今天的观看"));
        // The next family day starts without a pause: nothing to resume.
        store.setLocalViewingPause(false, shanghai("2024-03-14T09:00:00"));
        QCOMPARE(ledger.events().size(), 3);
    }

    void continuousPauseEndsTheDayPauseFirst()
    {
        ViewingLedger ledger;
        TrainingStore &store = ledger.store();
        store.setLocalViewingPause(true, afternoon);
        store.setContinuousViewingPause(true, afternoon);
        store.setContinuousViewingPause(true, afternoon);
        QCOMPARE(ledger.kinds(), (QList<Kind>{Kind::localPause, Kind::localResume, Kind::catalog}));
        QCOMPARE(ledger.events().constLast().note, QStringLiteral("家长持续暂停观看"));
        QVERIFY(ledger.events().constLast().id.startsWith(QStringLiteral("parent_mac:continuous_viewing:")));
        const AppliedRewards stored = ledger.policy();
        QVERIFY(stored.rules.paused);
        QCOMPARE(stored.rules.pauseRevision, std::optional<qint64>(1));
        QCOMPARE(stored.revision, 1);

        store.setContinuousViewingPause(false, afternoon);
        QCOMPARE(ledger.events().constLast().note, QStringLiteral("家长已解除持续暂停"));
        QCOMPARE(ledger.policy().rules.pauseRevision, std::optional<qint64>(2));
        QVERIFY(!ledger.policy().rules.paused);
    }

    void continuousPauseWithoutPolicyStartsFromTheDefaults()
    {
        LedgerStore ledger;
        ledger.write([](Database &database) { RewardState::remove(RewardState::Key::policy, database); });
        ledger.store().setContinuousViewingPause(true, afternoon);
        const AppliedRewards stored =
            *ledger.write([](Database &database) { return RewardState::readAppliedRewards("policy", database); });
        RewardRules expected;
        expected.paused = true;
        expected.pauseRevision = 1;
        QCOMPARE(stored.rules, expected);
        QCOMPARE(stored.revision, 0);
        QCOMPARE(stored.generation, 0);
    }

    void endOfViewingIsRecordedEveryTimeEvenOnADamagedLedger()
    {
        ViewingLedger ledger;
        ledger.store().endViewingLocally(afternoon);
        ledger.store().endViewingLocally(afternoon);
        QCOMPARE(ledger.kinds(), (QList<Kind>{Kind::endViewing, Kind::endViewing}));
        QCOMPARE(ledger.events().at(0).note, QStringLiteral("本机家长结束观看"));

        ledger.write([](Database &database) {
            RewardState::markLocalWalletDamaged(true, RewardState::Key::localWalletDamaged, database);
        });
        ledger.store().endViewingLocally(afternoon);
        QVERIFY_THROWS_EXCEPTION(WalletIntegrityFailure,
                                 ledger.store().localAdjustment(1, "奖励", QUuid::createUuid(), afternoon));
        QVERIFY_THROWS_EXCEPTION(WalletIntegrityFailure, ledger.store().setLocalViewingPause(true, afternoon));
        QCOMPARE(ledger.count("SELECT count(*) FROM rewardEvent"), 3);
    }
};

} // namespace

KIVORA_REGISTER_TEST(ViewingRecordsTest)
#include "ViewingRecordsTest.moc"
