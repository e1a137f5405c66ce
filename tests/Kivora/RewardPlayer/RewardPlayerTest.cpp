/*
 * Steps a child's viewing through a clock that moves only when told, and checks the message, the
 * time left and the seconds charged to the ledger. A test stores its rules first, opens a site or
 * video, then advances time and runs a tick, which settles watched time and decides whether
 * viewing goes on. Ticks are compared directly, while opening, resuming and the delayed close are
 * polled because they finish through the event loop. Two tables carry lambdas, so one test body
 * can run many ways of ending or disturbing a viewing.
 */
#include "Kivora/RewardPlayer/RewardPlayer.h"
#include "Kivora/RewardPlayer/ViewingBoundary.h"
#include "KivoraCore/Activity/ActivityRecord.h"
#include "KivoraPlatform/Cloud/CloudError.h"
#include "tests/Kivora/RewardPlayer/RewardViewingBench.h"
#include "tests/support/StandardMetaTypes.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;

namespace {

// The rows end in Z, so the moments do not depend on the time zone of the machine that runs the
// test.
Date utcMoment(const char *text)
{
    return Date::fromDateTime(QDateTime::fromString(QLatin1String(text), Qt::ISODate).toUTC());
}

// Hours are minutes after midnight in UTC: 420 is 07:00 and 1260 is 21:00. An opening later than
// the closing runs over midnight, and equal values mean all day.
RewardRules viewingHours(qint64 opens, qint64 closes)
{
    RewardRules rules;
    rules.zone = QStringLiteral("UTC");
    rules.opens = opens;
    rules.closes = closes;
    return rules;
}

// Carries commands only. Tests that change the rules put them in the store before they hand this
// assignment to the player.
MacAssignment householdWith(const QList<RewardCommand> &commands)
{
    MacAssignment assignment;
    assignment.child.commands = commands;
    return assignment;
}

RewardCommand endViewingByParents()
{
    return {QUuid::createUuid(), RewardCommand::Action::endViewing, 0, QString(), std::nullopt, std::nullopt,
            std::nullopt};
}

using StopCondition = std::function<void(test::RewardViewingBench &)>;
using MediaReport = std::function<void(ViewingMedia::Owner &)>;

} // namespace

// Test columns keep their values in QVariant, which needs these declarations. They stand outside
// the anonymous namespace because the macro specialises a Qt template and must be used at global
// scope.
Q_DECLARE_METATYPE(StopCondition)
Q_DECLARE_METATYPE(MediaReport)

class RewardPlayerTest : public QObject {
    Q_OBJECT

private slots:
    void boundaryOfTheViewingPeriod_data()
    {
        QTest::addColumn<RewardRules>("rules");
        QTest::addColumn<Date>("opened");
        QTest::addColumn<Date>("boundary");
        QTest::newRow("closing ahead the same day") << viewingHours(420, 1260) << utcMoment("2024-03-13T20:00:00Z")
                                                    << utcMoment("2024-03-13T21:00:00Z");
        // 21:00 to 01:00, opened at 22:00: the boundary is midnight, not the closing hour, because
        // the day ends first. Opened at 00:30, as in the next row, the closing at 01:00 is the
        // boundary.
        QTest::newRow("over midnight, opened before it") << viewingHours(1260, 60) << utcMoment("2024-03-13T22:00:00Z")
                                                         << utcMoment("2024-03-14T00:00:00Z");
        QTest::newRow("over midnight, opened after it") << viewingHours(1260, 60) << utcMoment("2024-03-14T00:30:00Z")
                                                        << utcMoment("2024-03-14T01:00:00Z");
        // Equal hours have no closing to wait for, so the boundary is the coming midnight.
        QTest::newRow("all day") << viewingHours(600, 600) << utcMoment("2024-03-13T10:00:00Z") << utcMoment("2024-03-14T00:00:00Z");
    }

    void boundaryOfTheViewingPeriod()
    {
        QFETCH(RewardRules, rules);
        QFETCH(Date, opened);
        QFETCH(Date, boundary);
        QCOMPARE(viewingBoundary(rules, opened), boundary);
    }

    void watchedTimeIsSettledEveryFiveSecondsAndTheLastHalfSecondCounts()
    {
        test::RewardViewingBench bench(600);
        bench.watchSite();
        QVERIFY(!bench.player->resting());
        QCOMPARE(bench.player->remaining(), 600);

        bench.watchFor(4.9);
        QCOMPARE(bench.watchedSeconds(), 0);   // nothing written between settles
        // 600 - 4.9 leaves 595.1 s, shown rounded up. The time left already counts seconds that
        // are not yet in the ledger.
        QCOMPARE(bench.player->remaining(), 596);
        bench.watchFor(0.7);
        QCOMPARE(bench.watchedSeconds(), 5);   // 5.6 s: 0.6 s carried
        // The forced step settles at 1.1 s, without waiting for five seconds to gather.
        bench.watchFor(0.5, true);
        QCOMPARE(bench.watchedSeconds(), 6);   // 1.1 s: 0.1 s carried
        bench.clock.advance(0.4);
        bench.player->stopViewing();           // 0.5 s left over counts as one more second
        QCOMPARE(bench.watchedSeconds(), 7);
        QVERIFY(!bench.player->selection());
    }

    // Walks 900 s down to zero, so that reminders, rounding near the end and the final charge are
    // seen in one viewing.
    void remindersComeAtFiveMinutesAndOneMinuteAndViewingStopsAtZero()
    {
        test::RewardViewingBench bench(900);
        bench.watchSite();
        bench.watchFor(850);   // both thresholds in one step: the one-minute text stays
        QCOMPARE(bench.player->remaining(), 50);
        QCOMPARE(bench.player->message(), QStringLiteral("还可以看一分钟"));
        bench.watchFor(47.5);   // settled: 3 s left, 0.5 s carried
        QCOMPARE(bench.player->remaining(), 3);
        QCOMPARE(bench.player->message(), QStringLiteral("还可以看一分钟"));
        // 2.5 s are now pending against the 3 s left; the remaining half second is shown as 1 and
        // viewing goes on.
        bench.watchFor(2);
        QCOMPARE(bench.player->remaining(), 1);
        QVERIFY(!bench.player->resting());
        // 3.1 s are pending against 3 s left. The charge stops at the allowance, so the total is
        // exactly 900 and not 901.
        bench.watchFor(0.6);
        QVERIFY(bench.player->resting());
        QCOMPARE(bench.player->message(), QStringLiteral("本次可看时长已经用完"));
        QCOMPARE(bench.watchedSeconds(), 900);
        QTRY_VERIFY_WITH_TIMEOUT(!bench.player->selection(), 5000);   // the delayed close
    }

    void fiveMinuteReminderIsInclusive()
    {
        test::RewardViewingBench bench(400);
        bench.watchSite();
        // 400 - 100 leaves exactly 300 s, so reaching the mark is enough and passing below it is
        // not required.
        bench.watchFor(100);
        QCOMPARE(bench.player->remaining(), 300);
        QCOMPARE(bench.player->message(), QStringLiteral("还可以看五分钟"));
    }

    // The time left goes from 304 to 299 in the same step that settles it. A comparison that took
    // its earlier value after the settle would find 299 on both sides and miss the crossing of
    // 300.
    void aReminderCrossedAtASettlingStepIsGiven()
    {
        test::RewardViewingBench bench(304);
        bench.watchSite();
        bench.watchFor(5);   // the settle of this step lowers the allowance to 299
        QCOMPARE(bench.player->remaining(), 299);
        QCOMPARE(bench.player->message(), QStringLiteral("还可以看五分钟"));
    }

    // A reminder belongs to crossing its mark, not to being below it: 200 s start under the
    // five-minute mark, so that text is never due. After 4 + 137 = 141 s, 59 s are left and the
    // one-minute mark has been crossed.
    void aShortAllowanceGivesOnlyTheOneMinuteReminder()
    {
        test::RewardViewingBench bench(200);
        bench.watchSite();
        bench.watchFor(4);
        QCOMPARE(bench.player->message(), QString());
        bench.watchFor(137);
        QCOMPARE(bench.player->message(), QStringLiteral("还可以看一分钟"));
    }

    // A condition runs on a bench that has already watched 3 s, too few to have been settled. The
    // expected seconds therefore also show that the stop charges what was pending.
    void eachStopConditionEndsViewingAndChargesOnlyWhatWasWatched_data()
    {
        QTest::addColumn<StopCondition>("condition");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("watched");

        QTest::newRow("parents' pause") << StopCondition([](test::RewardViewingBench &bench) {
            RewardRules rules = bench.rules;
            rules.paused = true;
            bench.storeRules(rules);
            // The assignment is empty here; the pause reaches the player through the stored rules,
            // so they must be stored before this call.
            bench.player->applyHouseholdChange(bench.child.id, householdWith({}));
        }) << QStringLiteral("家长暂停了观看") << qint64(3);
        QTest::newRow("parents' end of viewing") << StopCondition([](test::RewardViewingBench &bench) {
            // The rules stay as they were, so the command alone has to end the viewing.
            bench.player->applyHouseholdChange(bench.child.id, householdWith({endViewingByParents()}));
        }) << QStringLiteral("家长已结束这次观看") << qint64(3);
        QTest::newRow("rest time") << StopCondition([](test::RewardViewingBench &bench) {
            RewardRules rules = bench.rules;
            rules.opens = 13 * 60;   // 13:00–21:00, and it is noon
            rules.closes = 21 * 60;
            bench.storeRules(rules);
            bench.player->applyHouseholdChange(bench.child.id, householdWith({}));
        }) << QStringLiteral("现在是休息时间") << qint64(3);
        QTest::newRow("clock change") << StopCondition([](test::RewardViewingBench &bench) {
            // Wall time jumps 5.5 s while no monotonic time passes. The player stops on the
            // difference and charges the 3 s watched, not the jump.
            bench.clock.setWallTime(bench.clock.wallTime() + 5.5);
            bench.player->tick(false);
        }) << QStringLiteral("设备时间已变化") << qint64(3);
        QTest::newRow("lost link") << StopCondition([](test::RewardViewingBench &bench) {
            // From here on the bench's assignment check throws this error; the check made on
            // opening has already succeeded.
            bench.linkFailure = std::make_exception_ptr(
                CloudError(CloudErrorCode::NetworkUnavailable, QStringLiteral("网络不可用")));
            bench.watchFor(42);   // the link is 45 s old: a refresh starts and fails
            QCOMPARE(bench.player->message(), QStringLiteral("正在重新连接家长设置"));
            // This tick comes at 3 + 42 + 80 = 125 s, yet only the 120 s up to the limit are
            // charged.
            bench.watchFor(80);   // the viewing went on until the link was 120 s old
        }) << QStringLiteral("需要重新连接家长设置") << qint64(120);
    }

    void eachStopConditionEndsViewingAndChargesOnlyWhatWasWatched()
    {
        QFETCH(StopCondition, condition);
        QFETCH(QString, text);
        QFETCH(qint64, watched);
        test::RewardViewingBench bench(3600);
        // The assignment check answers with this flag, so it is set before the site is opened.
        bench.paired = true;
        bench.watchSite();
        QVERIFY(!bench.player->resting());
        bench.watchFor(3);
        condition(bench);
        QVERIFY(bench.player->resting());
        QCOMPARE(bench.player->message(), text);
        QCOMPARE(bench.watchedSeconds(), watched);
        QVERIFY(!bench.player->holdsSleepDelay());
    }

    void theEndOfTheViewingPeriodStopsAndCountsNothingBeyondIt()
    {
        test::RewardViewingBench bench(3600);
        RewardRules rules = bench.rules;
        rules.opens = 7 * 60;
        rules.closes = 12 * 60 + 1;   // closes at 12:01, a minute after the start
        bench.storeRules(rules);
        bench.watchSite();
        bench.watchFor(4);
        bench.watchFor(4);
        // 4 + 4 + 53 = 61 s have passed at the tick, one more than the period allows, so only 60
        // may be charged.
        bench.clock.advance(53);
        bench.player->tick(false);
        QCOMPARE(bench.player->message(), QStringLiteral("已到家庭观看时段边界"));
        QCOMPARE(bench.watchedSeconds(), 60);
    }

    void aSuspendWithoutThePauseChargesNothing()
    {
        test::RewardViewingBench bench(3600);
        bench.watchSite();
        bench.watchFor(4);
        // Wall time runs 600 s ahead with no sleep announced, so the next tick has to notice it
        // from the clocks alone. The 4 s watched before are still charged.
        bench.clock.sleep(600);   // the monotonic clock stands still while asleep
        bench.player->tick(false);
        QCOMPARE(bench.player->message(), QStringLiteral("设备时间已变化"));
        QCOMPARE(bench.watchedSeconds(), 4);
    }

    // A notice only changes the message. A failure or a stop rests the viewing and later closes
    // the media, while reaching the end rests it but keeps the media suspended.
    void whatThePlayerReportsReachesTheViewing_data()
    {
        QTest::addColumn<MediaReport>("report");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("resting");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("closed");
        QTest::newRow("a notice") << MediaReport([](ViewingMedia::Owner &owner) {
            owner.notice(QStringLiteral("这个链接或下载不在观看范围内"));
        }) << QStringLiteral("这个链接或下载不在观看范围内") << false << false << false;
        QTest::newRow("a failure") << MediaReport([](ViewingMedia::Owner &owner) {
            owner.fail(QStringLiteral("加载失败，可稍后重新连接"));
        }) << QStringLiteral("加载失败，可稍后重新连接") << true << false << true;
        QTest::newRow("a stop") << MediaReport([](ViewingMedia::Owner &owner) {
            owner.stop(QStringLiteral("此页面超出了家长允许的观看范围"));
        }) << QStringLiteral("此页面超出了家长允许的观看范围") << true << false << true;
        QTest::newRow("the end") << MediaReport([](ViewingMedia::Owner &owner) { owner.finished(); })
                                 << QStringLiteral("已看完") << true << true << false;
    }

    void whatThePlayerReportsReachesTheViewing()
    {
        QFETCH(MediaReport, report);
        QFETCH(QString, text);
        QFETCH(bool, resting);
        QFETCH(bool, kept);
        QFETCH(bool, closed);
        test::RewardViewingBench bench(3600);
        bench.watchSite();
        bench.watchFor(4);
        // The player owns the fake and the bench holds only a raw pointer, so the closing is
        // recorded in a flag that can still be read after the fake is gone.
        bool mediaClosed = false;
        bench.lastMedia->closed = &mediaClosed;
        QVERIFY(bench.lastMedia->owner.isShown());
        report(bench.lastMedia->owner);
        QTRY_COMPARE(bench.player->message(), text);
        QCOMPARE(bench.player->resting(), resting);
        // Coming to rest settles the 4 pending seconds. After a notice the viewing goes on, and 4
        // s are too few for a settle.
        QCOMPARE(bench.watchedSeconds(), resting ? 4 : 0);
        if (kept) {
            QVERIFY(bench.lastMedia->suspended);
            QVERIFY(bench.lastMedia->owner.isKept());
            QVERIFY(!bench.lastMedia->owner.isShown());
        }
        // A stop closes the selection 3 s later.
        QTRY_COMPARE_WITH_TIMEOUT(mediaClosed, closed, 5000);
    }

    // Once the page is off screen its notices, failures and end must not replace the pause
    // message; only a stop still gets through.
    void aRestingPlayerIsNotHeard()
    {
        test::RewardViewingBench bench(3600);
        bench.watchSite();
        bench.watchFor(4);
        bench.player->switchTab(RewardPlayer::Tab::catalog);   // rests, the page kept
        QCOMPARE(bench.player->message(), QStringLiteral("已暂停观看"));
        bool mediaClosed = false;
        bench.lastMedia->closed = &mediaClosed;
        ViewingMedia::Owner &owner = bench.lastMedia->owner;
        QVERIFY(!owner.isShown());
        owner.notice(QStringLiteral("这个链接或下载不在观看范围内"));
        owner.fail(QStringLiteral("加载失败，可稍后重新连接"));
        owner.finished();
        // Gives a wrongly accepted report time to arrive, since the message is expected to stay
        // the same and polling would pass at once.
        QTest::qWait(50);
        QCOMPARE(bench.player->message(), QStringLiteral("已暂停观看"));
        QVERIFY(!mediaClosed);
        // A crashed kept page still ends the viewing.
        owner.stop(QStringLiteral("播放已中断"));
        QTRY_COMPARE(bench.player->message(), QStringLiteral("播放已中断"));
    }

    void aHiddenWindowPausesAndKeepsTheTime()
    {
        test::RewardViewingBench bench(3600);
        bench.watchSite();
        bench.watchFor(6);
        // Changing the flag tells the player nothing; it asks videoVisible, and the tick that
        // follows is where the viewing comes to rest.
        bench.visible = false;
        bench.watchFor(0.2);
        QVERIFY(bench.player->resting());
        QCOMPARE(bench.player->message(), QStringLiteral("已自动休息，回来后可以继续观看"));
        QCOMPARE(bench.watchedSeconds(), 6);
        QVERIFY(bench.lastMedia->suspended);   // the page is kept, suspended
        bench.clock.advance(300);              // time while resting counts nothing
        bench.visible = true;
        // The test resumes by leaving the video tab and returning, with the window already visible
        // again, and the kept page is used once more.
        bench.player->switchTab(RewardPlayer::Tab::catalog);
        bench.player->switchTab(RewardPlayer::Tab::video);
        QTRY_VERIFY(!bench.player->resting());
        QVERIFY(!bench.lastMedia->suspended);
        // 6 s before the rest and 5 s after it make 11; neither the 300 s at rest nor the 0.2 s
        // while hidden adds a second.
        bench.watchFor(5);
        QCOMPARE(bench.watchedSeconds(), 11);
    }

    void theJournalHoldsOneLinePerWatchWithItsSeconds()
    {
        test::RewardViewingBench bench(3600);
        bench.watchSite();
        // Set after opening and different from the site's name, so the journal line can only have
        // taken its title from the page.
        bench.lastMedia->title = QStringLiteral("小猪的一天");
        // Many short steps cross the five-second settle on the way, and they must still end up as
        // one journal line.
        for (int step = 0; step < 40; ++step)
            bench.watchFor(0.2);   // 8 s of playing
        bench.player->stopViewing();
        const QList<ActivityRecord> records = bench.journal.videoRecords(bench.child.id).result();
        QCOMPARE(records.size(), 1);
        QVERIFY(records.first().video().has_value());
        QCOMPARE(records.first().video()->title, QStringLiteral("小猪的一天"));
        QCOMPARE(records.first().video()->source, VideoWatch::Source::website);
        // The journal and the ledger may round the same watch differently, so one second of
        // difference is allowed.
        QVERIFY(qAbs(records.first().video()->seconds - bench.watchedSeconds()) <= 1);
        // One revision for the whole watch: the 40 ticks did not write to the journal one by one.
        QCOMPARE(bench.journal.videoRevision(), 1);
    }

    void aFreeVideoSpendsTheFamilysDailyBudget()
    {
        test::RewardViewingBench bench(0);   // no reward time: free videos need none
        const QUuid family = QUuid::createUuid();
        // The video below is shared with this same family id, so child and video belong together
        // before the opening is checked.
        bench.child.family = family;
        LibraryVideo video = LibraryVideo::make(QUuid::createUuid(), QStringLiteral("海洋世界"), {},
                                                VaultMedia{QUuid::createUuid(), 1000}, 120, true);
        video.sharedFamily = family;
        bench.library.content->list = {video};
        RewardRules rules = bench.rules;
        rules.freeVideoLimitMinutes = 30;
        bench.storeRules(rules);
        // 30 minutes are 1,800,000 ms, so 1,700,000 already spent leave 100 s. They are recorded
        // under another id, which shows that the budget belongs to the day and not to one video.
        bench.store().recordFreeVideoTime(test::RewardViewingBench::today, QUuid::createUuid(), 1700000);

        bench.watch(RewardSelection::library(video));
        QVERIFY2(!bench.player->resting(), qPrintable(bench.player->message()));
        QCOMPARE(bench.player->remaining(), 100);
        bench.watchFor(0);              // playing from here
        // 1700 + 40.0004 s spent reads as 1740 whole seconds, and the 59.9996 s left round up to
        // 60.
        bench.watchFor(40.0004);
        QCOMPARE(bench.player->freeWatchedSeconds(), 1740);
        QCOMPARE(bench.player->remaining(), 60);
        bench.lastMedia->isPlaying = false;
        // A step of no length lets the player see the changed flag first, so the 30 s that follow
        // count as paused. The same is done below before playing goes on.
        bench.watchFor(0);
        bench.watchFor(30);             // paused: the budget does not move
        QCOMPARE(bench.player->remaining(), 60);
        bench.lastMedia->isPlaying = true;
        bench.watchFor(0);
        bench.watchFor(60);
        QVERIFY(bench.player->resting());
        QCOMPARE(bench.player->message(), QStringLiteral("今天的免费视频时间已用完"));
        // Free time is kept apart from reward time, so the wallet shows nothing watched.
        QCOMPARE(bench.watchedSeconds(), 0);
        // 1,700,000 + 40,000 + 60,000 ms: the sum ends exactly at the limit, without the extra 0.4
        // ms played.
        QCOMPARE(bench.ledger.count(QStringLiteral("SELECT SUM(milliseconds) FROM freeVideoPlayback")), 1800000);
    }
};

KIVORA_REGISTER_TEST(RewardPlayerTest)
#include "RewardPlayerTest.moc"
