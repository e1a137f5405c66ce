/*
 * Checks what happens to a typing round when the child asks to go elsewhere. Each test brings the
 * fixture's trainer to some page, builds a guard over that same trainer and hands it a request
 * whose action only raises a counter, so the count tells whether the leave was carried out.
 * Because guard and fixture share the trainer, a paused, ended or saved round shows in the
 * trainer's state and in the store. The outcome turns on the route, the page, the keys typed and
 * whether the round's time is up.
 */
#include "Kivora/Learning/LeaveGuard.h"
#include "tests/KivoraCore/Trainer/TrainerTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

using Page = Trainer::Page;
using Kind = LeaveGuard::Kind;

// Counts rows through the store's queue, so the tests see what was written and not what the
// trainer holds in memory.
qint64 storedRounds(TrainerFixture &fixture)
{
    return fixture.openedStore()->queue().read(
        [](Database &database) { return database.fetchScalar<qint64>("SELECT count(*) FROM rounds"); });
}

/// Counts how often a request was carried out.
struct Commit {
    int count = 0;
    // The returned function captures `this`, so the Commit has to stay in place for as long as the
    // guard may call the action.
    std::function<void()> action()
    {
        return [this] { ++count; };
    }
};

} // namespace

class LeaveGuardTest : public QObject {
    Q_OBJECT

private slots:
    void roundWithoutKeystrokesIsLeftAtOnce()
    {
        TrainerFixture fixture;
        fixture.reachPractice();
        LeaveGuard guard(fixture.trainer);
        Commit commit;
        guard.guardLeave(AppRoute::typingLesson(), Kind::page, commit.action());
        QCOMPARE(commit.count, 1);
        QVERIFY(!guard.isPending());
        // Leaving pauses the round even when no question is asked.
        QCOMPARE(fixture.trainer.roundState(), LearningStates::Round::Paused);
    }

    void roundWithKeystrokesAsksFirst_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("confirmText");
        QTest::newRow("page") << Kind::page << QStringLiteral("结束本轮并离开");
        QTest::newRow("child picker") << Kind::childPicker << QStringLiteral("放弃本轮并切换");
        QTest::newRow("parent centre") << Kind::parentCenter << QStringLiteral("结束本轮，进入家长管理");
    }

    void roundWithKeystrokesAsksFirst()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, confirmText);
        TrainerFixture fixture;
        fixture.reachPractice();
        // A single keystroke is enough to make the guard ask.
        fixture.typeExpected(1);
        LeaveGuard guard(fixture.trainer);
        Commit commit;
        guard.guardLeave(AppRoute::typingLesson(), kind, commit.action());
        // Until confirm() the request is only held, yet the round is already paused behind the
        // question.
        QCOMPARE(commit.count, 0);
        QVERIFY(guard.isPending());
        QCOMPARE(guard.confirmText(), confirmText);
        QCOMPARE(fixture.trainer.roundState(), LearningStates::Round::Paused);

        guard.confirm();
        QCOMPARE(commit.count, 1);
        QVERIFY(!guard.isPending());
        // The round is over unrecorded: nothing is left to resume and finish later.
        QCOMPARE(fixture.trainer.round(), std::nullopt);
        QCOMPARE(fixture.trainer.page(), Page::ready);
        // Neither resuming nor typing on may revive the ended round; if either did, a finished
        // round would show up as a row in the table.
        fixture.trainer.resumeRound();
        fixture.typeRoundToTheEnd();
        QCOMPARE(storedRounds(fixture), 0);
    }

    void stayingKeepsTheRoundPaused()
    {
        TrainerFixture fixture;
        fixture.reachPractice();
        fixture.typeExpected(1);
        LeaveGuard guard(fixture.trainer);
        Commit commit;
        guard.guardLeave(AppRoute::typingLesson(), Kind::page, commit.action());
        guard.dismiss();
        QCOMPARE(commit.count, 0);
        QVERIFY(!guard.isPending());
        // Dismissing drops the request but does not resume the round.
        QCOMPARE(fixture.trainer.page(), Page::practice);
        QCOMPARE(fixture.trainer.roundState(), LearningStates::Round::Paused);
    }

    void roundWhoseTimeRanOutIsSavedThenLeft()
    {
        TrainerFixture fixture;
        fixture.reachPractice();
        fixture.typeAllButTheLastKey();
        // The time passes after the last keystroke, with one key still missing, so the round is
        // over by time and not by typing.
        fixture.clock.advance(5);
        LeaveGuard guard(fixture.trainer);
        Commit commit;
        guard.guardLeave(AppRoute::typingLesson(), Kind::page, commit.action());
        QCOMPARE(fixture.trainer.page(), Page::result);
        QCOMPARE(storedRounds(fixture), 1);
        QCOMPARE(commit.count, 1);
        QVERIFY(!guard.isPending());
    }

    void failedSaveKeepsTheChildWhereItIs()
    {
        TrainerFixture fixture;
        fixture.reachPractice();
        fixture.typeAllButTheLastKey();
        fixture.clock.advance(5);
        // SQLite refuses writes on this connection from here on while reads still work, so saving
        // the finished round fails.
        fixture.openedStore()->queue().write([](Database &database) { database.execute("PRAGMA query_only=ON"); });
        LeaveGuard guard(fixture.trainer);
        Commit commit;
        guard.guardLeave(AppRoute::typingLesson(), Kind::page, commit.action());
        QVERIFY(fixture.trainer.error().has_value());
        QCOMPARE(commit.count, 0);
        // After a failed save the request is neither run nor kept for a later confirm().
        QVERIFY(!guard.isPending());
    }

    void otherLessonPagesAndRoutesLeaveAtOnce_data()
    {
        QTest::addColumn<int>("keysTyped");
        QTest::addColumn<bool>("onLessonRoute");
        QTest::newRow("tutorial") << 0 << true;
        QTest::newRow("warm-up") << 15 << true;
        QTest::newRow("another route") << 15 << false;
    }

    void otherLessonPagesAndRoutesLeaveAtOnce()
    {
        QFETCH(int, keysTyped);
        QFETCH(bool, onLessonRoute);
        TrainerFixture fixture;
        fixture.trainer.openCourse(false);
        for (int key = 0; key < keysTyped; ++key)
            fixture.typeExpected();
        // Guards the key counts of the rows: a lesson that reached practice within 15 keys would
        // make this test check the wrong case.
        QVERIFY(fixture.trainer.page() != Page::practice);
        LeaveGuard guard(fixture.trainer);
        Commit commit;
        guard.guardLeave(onLessonRoute ? AppRoute::typingLesson() : AppRoute::page(Page::today), Kind::page,
                         commit.action());
        QCOMPARE(commit.count, 1);
    }
};

KIVORA_REGISTER_TEST(LeaveGuardTest)
#include "LeaveGuardTest.moc"
