/*
 * Checks how a jump of the wall clock is found and what follows from it, from comparing two
 * samples up to the frozen reward day. The comparison and JSON tests use plain samples; the others
 * go through GuardedStore, which puts a manual clock under a ledger store, so a jump needs no
 * waiting. A check compares the clocks with the sample the check before it stored, so the order of
 * clock moves and checks matters. A freeze shows as a day in the reward state, as a ledger event
 * and as a call of the observer that fills m_freezes.
 */
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Training/ClockGuard.h"
#include "KivoraCore/Training/ClockSample.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <stdexcept>

using namespace kivora;
using namespace kivora::testing;

namespace {

using Kind = WalletEvent::Kind;

// Two samples of one run can be compared by elapsed; a sample of runB after one of runA has to be
// compared by uptime.
const QUuid runA = QUuid::fromString(QStringLiteral("{0A0A0A0A-0000-4000-8000-00000000000A}"));
const QUuid runB = QUuid::fromString(QStringLiteral("{0B0B0B0B-0000-4000-8000-00000000000B}"));
/// 20:00 in Shanghai on 2024-03-10.
const Date firstWall = noonOfMarch(10);
// Family day of firstWall. Four hours of it are left at 20:00, so the one-hour jumps below stay
// inside it.
const QString firstDay = QStringLiteral("2024-03-10");

// wallOffset counts seconds from firstWall and may be negative; uptime and elapsed are taken as
// they are.
ClockSample sample(double wallOffset, double uptime, std::optional<QUuid> run, std::optional<double> elapsed)
{
    return {firstWall.addingSeconds(wallOffset), uptime, run, elapsed};
}

/// A child's training database with Shanghai rules of no family, and a clock that moves
/// only when told to, starting at `firstWall`.
class GuardedStore {
public:
    GuardedStore() : m_clock(firstWall.unixSeconds(), 5000, 5000), m_scope(m_clock)
    {
        // Rules set without a second argument belong to no family, the case in which
        // checkBeforeAward() does its work.
        m_ledger.setRules(shanghaiRules());
    }

    // Plain auto drops references, so the result is a value that outlives the read.
    template <class Fn>
    auto read(Fn &&fn)
    {
        return m_ledger.store().queue().read(std::forward<Fn>(fn));
    }

    LedgerStore &ledger() { return m_ledger; }
    ManualClock &clock() { return m_clock; }

    /// What a user changing the system time does: the wall clock alone moves.
    void moveWallClock(double seconds) { m_clock.setWallTime(m_clock.wallTime() + seconds); }

    /// What the child session does: a sample of the clocks as they are now.
    void check(const std::optional<Date> &server = std::nullopt, double roundTrip = 0)
    {
        // Date::now() follows the manual clock while m_scope lives, so wall time and uptime come
        // from the same clock.
        m_ledger.store().checkClock(Date::now(), m_clock.uptime(), server, roundTrip);
    }

    // Runs the check inside a ledger write, as an award does, so both are kept or rolled back
    // together.
    void checkBeforeAward()
    {
        m_ledger.write([](Database &database) { TrainingStore::checkClockBeforeAward(Date::now(), database); });
    }

    std::optional<ClockSample> storedSample()
    {
        return read([](Database &database) { return RewardState::read<ClockSample>(RewardState::Key::clock, database); });
    }

    // Holds one day only, that of the latest freeze; ask isFrozen() about earlier days.
    std::optional<QString> frozenDay()
    {
        return read([](Database &database) { return RewardState::readString(RewardState::Key::clockFrozen, database); });
    }

    bool isFrozen(const QString &day)
    {
        return read([&day](Database &database) { return ClockSample::isRewardDayFrozen(day, database); });
    }

    // Keeps only ids with the clock prefix, so typing rewards granted in the same test do not
    // change the count.
    QList<WalletEvent> clockEvents()
    {
        QList<WalletEvent> events;
        for (const WalletEvent &event : m_ledger.events()) {
            if (event.id.startsWith(WalletEventID::clockPrefix))
                events.append(event);
        }
        return events;
    }

    // Asks for 5 stars and returns what was granted: 5 on an open day, 0 on a frozen one. The day
    // follows from `date`, not from the manual clock.
    qint64 grantTypingRound(const QString &round, Date date)
    {
        return m_ledger.write([&](Database &database) {
            return WalletLedger::grantLearningReward(WalletEventID::typingRoundPrefix + round, Kind::typing, 5, date,
                                                     std::nullopt, database);
        });
    }

    qint64 rewardStateRows() { return m_ledger.count(QStringLiteral("SELECT count(*) FROM rewardState")); }

private:
    // Members are destroyed in reverse order, so m_scope must stay below m_clock: it is built on
    // the clock and has to go first.
    LedgerStore m_ledger;
    ManualClock m_clock;
    ScopedClock m_scope;
};

} // namespace

// Lets addColumn and QFETCH carry ClockSample; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(kivora::ClockSample)

class ClockGuardTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs all test functions on one object, so freezes of the previous test must be
    // cleared here.
    void init()
    {
        m_freezes.clear();
        ClockGuard::setFreezeObserver([this](const ClockFreeze &freeze) { m_freezes.append(freeze); });
    }

    // The observer is shared by the whole process and captures `this`; left in place, it could be
    // called after this object is gone.
    void cleanup() { ClockGuard::setFreezeObserver({}); }

    // The rows sit on both sides of the limits: clocks 300 s apart pass and 301 s do not, 5 s back
    // passes and 6 s does not. Within a run the wall change is held against elapsed, otherwise
    // against uptime, where only too much uptime counts.
    void sampleComparison_data()
    {
        QTest::addColumn<ClockSample>("previous");
        QTest::addColumn<ClockSample>("next");
        QTest::addColumn<bool>("anomalous");
        const ClockSample start = sample(0, 1000, runA, 100);
        // The wall gains 3600 s and elapsed 10 s, so they are 3590 s apart.
        QTest::newRow("same run, wall +1 h, continuous +10 s") << start << sample(3600, 1010, runA, 110) << true;
        QTest::newRow("same run, both +400 s") << start << sample(400, 1400, runA, 500) << false;
        QTest::newRow("same run, apart by exactly 300 s") << start << sample(310, 1010, runA, 110) << false;
        QTest::newRow("same run, apart by 301 s") << start << sample(311, 1010, runA, 110) << true;
        // Uptime stands still while elapsed grows by the same 86400 s as the wall: elapsed
        // includes sleep, uptime does not.
        QTest::newRow("same run, asleep for a day") << start << sample(86400, 1000, runA, 86500) << false;
        // Only 20 s of uptime in a day can be explained by sleep, so it is no anomaly.
        QTest::newRow("other run after a day asleep") << start << sample(86400, 1020, runB, 5) << false;
        // Uptime gains 1000 s in 600 s of wall time, 400 s too many; no sleep explains that.
        QTest::newRow("other run, 1000 s awake in 600 s") << start << sample(600, 2000, runB, 5) << true;
        QTest::newRow("other run, exactly 300 s more awake") << start << sample(600, 1900, runB, 5) << false;
        // Uptime falls from 1000 to 20, as after a restart, so it cannot contradict the three days
        // on the wall.
        QTest::newRow("restart, wall clock forward") << start << sample(3 * 86400, 20, runB, 1) << false;
        // Wall and elapsed are just 6 s apart here, so it is the rule against going back that
        // applies, not the 300 s limit.
        QTest::newRow("back by 6 s") << start << sample(-6, 1000, runA, 100) << true;
        QTest::newRow("back by 6 s in another run") << start << sample(-6, 1000, runB, 1) << true;
        QTest::newRow("back by exactly 5 s") << start << sample(-5, 1000, runA, 100) << false;
        QTest::newRow("old sample without run, uptime agrees")
            << sample(0, 1000, std::nullopt, std::nullopt) << sample(60, 1060, runA, 10) << false;
        // Uptime gains 500 s in 60 s of wall time, 440 s too many.
        QTest::newRow("old sample without run, too much uptime")
            << sample(0, 1000, std::nullopt, std::nullopt) << sample(60, 1500, runA, 10) << true;
        // Both samples need elapsed for the strict comparison. By uptime, the missing 3590 s may
        // have been sleep.
        QTest::newRow("same run without elapsed falls back to uptime")
            << sample(0, 1000, runA, std::nullopt) << sample(3600, 1010, runA, 110) << false;
    }

    void sampleComparison()
    {
        QFETCH(ClockSample, previous);
        QFETCH(ClockSample, next);
        QFETCH(bool, anomalous);
        QCOMPARE(next.isAnomaly(previous), anomalous);
    }

    void sampleJson()
    {
        const ClockSample full = sample(12.5, 1000.25, runA, 3.75);
        QCOMPARE(ClockSample::fromJson(full.toJson()), full);
        // The run is written without the braces that QUuid::toString() adds by default.
        QCOMPARE(full.toJson()["run"].toString(), QStringLiteral("0A0A0A0A-0000-4000-8000-00000000000A"));
        const ClockSample bare = sample(0, 7, std::nullopt, std::nullopt);
        // Absent values leave out their keys instead of writing null; QJsonObject returns its keys
        // sorted.
        QCOMPARE(bare.toJson().toObject().keys(), (QStringList{"uptime", "wall"}));
        QCOMPARE(ClockSample::fromJson(bare.toJson()), bare);
        // Uptime is required: wall alone does not decode.
        QVERIFY_THROWS_EXCEPTION(DecodingError, ClockSample::fromJson(QJsonObject{{"wall", 1.0}}));
    }

    void firstCheckStoresTheSample()
    {
        GuardedStore store;
        store.check();
        const std::optional<ClockSample> stored = store.storedSample();
        QVERIFY(stored);
        QCOMPARE(stored->wall, firstWall);
        QCOMPARE(stored->uptime, 5000.0);
        QCOMPARE(stored->run, ClockSample::runID());
        // Elapsed counts from the start of the run, not from the zero of the clock.
        QCOMPARE(stored->elapsed, std::optional<double>(5000 - ClockSample::runStart()));
        QVERIFY(!store.frozenDay());
        QVERIFY(store.clockEvents().isEmpty());
        QVERIFY(m_freezes.isEmpty());
    }

    void forwardJumpFreezesTheFamilyDay()
    {
        GuardedStore store;
        store.check();
        store.clock().advance(10);
        store.moveWallClock(3600);
        store.check();

        QCOMPARE(store.frozenDay(), firstDay);
        const QList<WalletEvent> events = store.clockEvents();
        QCOMPARE(events.size(), 1);
        const WalletEvent &event = events.first();
        QCOMPARE(event.id, QStringLiteral("clock:2024-03-10"));
        QCOMPARE(event.kind, Kind::security);
        QCOMPARE(event.date, firstWall.addingSeconds(3610));
        QCOMPARE(event.day, firstDay);
        QCOMPARE(event.stars, qint64(0));
        QCOMPARE(event.seconds, qint64(0));
        QCOMPARE(event.note, QStringLiteral("设备时间异常，今天暂停发放学习心愿券"));
        QCOMPARE(event.generation, qint64(0));
        // The sample is replaced in spite of the anomaly, so the next check measures from the new
        // wall time and does not find the same jump again.
        QCOMPARE(store.storedSample()->wall, firstWall.addingSeconds(3610));
        QCOMPARE(m_freezes.size(), 1);
        QCOMPARE(m_freezes.first().familyDay, firstDay);
        QCOMPARE(m_freezes.first().database, store.ledger().file().path());

        // The frozen day grants nothing; the next family day is not affected.
        QCOMPARE(store.grantTypingRound(QStringLiteral("A"), firstWall.addingSeconds(3700)), qint64(0));
        QCOMPARE(store.grantTypingRound(QStringLiteral("B"), noonOfMarch(11)), qint64(5));
    }

    void backwardJumpFreezesTheFamilyDay()
    {
        GuardedStore store;
        store.check();
        store.clock().advance(60);
        // 60 s forward and 66 s back leave the wall 6 s behind the stored sample. The clocks are
        // only 66 s apart, so nothing but the backward limit of 5 s can freeze the day.
        store.moveWallClock(-66);
        store.check();
        QCOMPARE(store.frozenDay(), firstDay);
        QCOMPARE(store.clockEvents().size(), 1);
        QCOMPARE(m_freezes.size(), 1);
    }

    void secondAnomalyOfTheDayRecordsNoSecondEvent()
    {
        GuardedStore store;
        store.check();
        store.moveWallClock(3600);
        store.check();
        // Going back 600 s is an anomaly of its own, but the day is already frozen, so neither an
        // event nor an observer call is added. The sample still moves on, to 3600 - 600 = 3000 s.
        store.moveWallClock(-600);
        store.check();
        QCOMPARE(store.clockEvents().size(), 1);
        QCOMPARE(m_freezes.size(), 1);
        QCOMPARE(store.storedSample()->wall, firstWall.addingSeconds(3000));
    }

    void normalTimeFreezesNothing()
    {
        GuardedStore store;
        store.check();
        store.clock().advance(400);
        store.check();
        store.clock().sleep(86400);
        store.check();
        QVERIFY(!store.frozenDay());
        QCOMPARE(store.storedSample()->wall, firstWall.addingSeconds(86800));
        QVERIFY(m_freezes.isEmpty());
    }

    void sampleOfAnotherRun()
    {
        GuardedStore store;
        // The previous run ended 600 s of wall time ago, but 1000 s of uptime ago.
        store.ledger().write([](Database &database) {
            RewardState::write(ClockSample{firstWall.addingSeconds(-600), 4000, runB, 50}, RewardState::Key::clock,
                               database);
        });
        store.check();
        QCOMPARE(store.frozenDay(), firstDay);
        // The check leaves a sample of the present run, so later checks can compare by elapsed.
        QCOMPARE(store.storedSample()->run, ClockSample::runID());
    }

    // A new store has no earlier sample, so only the server time can freeze the day. The first two
    // rows differ in the round trip alone: 59 s is used, 60 s is not. A negative round trip is
    // ignored too, even with the server 1000 s off.
    void serverTime_data()
    {
        QTest::addColumn<double>("roundTrip");
        QTest::addColumn<double>("offset");
        QTest::addColumn<bool>("anomalous");
        QTest::newRow("59 s round trip, 360 s off") << 59.0 << 360.0 << true;
        QTest::newRow("60 s round trip is not trusted") << 60.0 << 360.0 << false;
        QTest::newRow("exactly 300 s off") << 0.0 << 300.0 << false;
        QTest::newRow("301 s behind") << 0.0 << -301.0 << true;
        QTest::newRow("negative round trip") << -1.0 << 1000.0 << false;
    }

    void serverTime()
    {
        QFETCH(double, roundTrip);
        QFETCH(double, offset);
        QFETCH(bool, anomalous);
        GuardedStore store;
        store.check(firstWall.addingSeconds(offset), roundTrip);
        QCOMPARE(store.frozenDay().has_value(), anomalous);
        QVERIFY(store.storedSample());
    }

    // A damaged sample counts as a jump: the day is frozen and a good sample takes its place,
    // without an exception that would stop the award's write.
    void undecodableSampleIsAnAnomalyNotABlock()
    {
        GuardedStore store;
        store.ledger().write([](Database &database) {
            RewardState::writeData("{\"wall\":\"yesterday\"}", RewardState::Key::clock, database);
        });
        store.checkBeforeAward();
        QCOMPARE(store.frozenDay(), firstDay);
        QCOMPARE(store.clockEvents().size(), 1);
        QCOMPARE(m_freezes.size(), 1);
        QCOMPARE(store.storedSample()->wall, firstWall);

        // The damaged value is gone: the next day's awards are granted again.
        store.clock().sleep(86400);
        store.checkBeforeAward();
        QCOMPARE(store.grantTypingRound(QStringLiteral("C"), Date::now()), qint64(5));
        QCOMPARE(store.clockEvents().size(), 1);
    }

    void familyRulesAreNotCheckedBeforeAwards()
    {
        GuardedStore store;
        store.ledger().setRules(shanghaiRules(), 1);
        // Counted after setRules(), so that only rows added by the check could make a difference.
        const qint64 rows = store.rewardStateRows();
        store.checkBeforeAward();
        QCOMPARE(store.rewardStateRows(), rows);
        QVERIFY(!store.storedSample());
    }

    // Unlike a damaged sample, a damaged policy is an error for the caller, and no sample is
    // stored.
    void undecodablePolicyFailsTheAward()
    {
        GuardedStore store;
        store.ledger().write(
            [](Database &database) { RewardState::writeData("[]", RewardState::Key::policy, database); });
        QVERIFY_THROWS_EXCEPTION(DecodingError, store.checkBeforeAward());
        QVERIFY(!store.storedSample());
    }

    void rolledBackAwardKeepsNoFreeze()
    {
        GuardedStore store;
        store.checkBeforeAward();
        store.moveWallClock(3600);
        // The check finds the jump and the exception then leaves the write, which takes back the
        // frozen day, the event and the new sample.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, store.ledger().write([](Database &database) {
            TrainingStore::checkClockBeforeAward(Date::now(), database);
            throw std::runtime_error("the award failed");
        }));
        QVERIFY(!store.frozenDay());
        QVERIFY(store.clockEvents().isEmpty());
        QCOMPARE(store.storedSample()->wall, firstWall);
        // The observer hears nothing of a freeze that was rolled back.
        QVERIFY(m_freezes.isEmpty());

        // The old sample is still stored, so the same jump is found again and this time reported.
        store.checkBeforeAward();
        QCOMPARE(m_freezes.size(), 1);
    }

    void frozenDayStaysFrozenAfterALaterFreeze()
    {
        GuardedStore store;
        store.check();
        store.moveWallClock(3600);
        store.check();
        // The second jump freezes the day the clock lands on, 2024-03-14. The days it passes over,
        // such as 2024-03-12, stay open.
        store.clock().setWallTime(noonOfMarch(14).unixSeconds());
        store.check();
        QCOMPARE(store.frozenDay(), QStringLiteral("2024-03-14"));
        // The stored day is now the 14th, so the answer for the 10th cannot come from that value.
        QVERIFY(store.isFrozen(firstDay));
        QVERIFY(store.isFrozen(QStringLiteral("2024-03-14")));
        QVERIFY(!store.isFrozen(QStringLiteral("2024-03-12")));
        QCOMPARE(m_freezes.size(), 2);
    }

private:
    QList<ClockFreeze> m_freezes;
};

KIVORA_REGISTER_TEST(ClockGuardTest)
#include "ClockGuardTest.moc"
