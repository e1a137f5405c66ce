/*
 * Checks what the today page tells a child: the greeting, the ticket gauge, the recommended page,
 * the notice of a parent's adjustment and the route guide. The table-driven slots call static
 * functions with plain values. The later slots put a TodayOverview over a RewardWindowFixture,
 * change the wallet through the fixture and read the overview's answers. What a child puts away is
 * stored in UserDefaults under a key ending in that child's id, so a second overview on the same
 * defaults stands for a relaunch and a second fixture for a sibling.
 */
#include "Kivora/Learning/ParentRewardNotice.h"
#include "Kivora/Learning/TodayOverview.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/Kivora/Learning/LearningTestMetatypes.h"
#include "tests/Kivora/Learning/RewardWindowFixture.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

// The caller picks the id because the notice recognises a dismissed adjustment by id, not by
// amount or time.
WalletEvent todayEvent(const QString &id, WalletEvent::Kind kind, qint64 stars, const QString &note = "测试")
{
    return {id, kind, Date::now(), QString(), stars, 0, note, 0, std::nullopt};
}

// Only the latest adjustment is filled in; the rest of the view keeps its defaults.
WalletView viewWithAdjustment(const std::optional<WalletEvent> &adjustment)
{
    WalletView view;
    view.latestAdjustment = adjustment;
    return view;
}

/// The today page's overview of `window`, reading and writing `defaults`.
std::unique_ptr<TodayOverview> overviewOf(RewardWindowFixture &window, UserDefaults &defaults)
{
    // The overview works on the window's state and the given defaults without owning them. Callers
    // declare the window first, so that locals, destroyed in reverse order, drop the overview
    // before it.
    auto overview = std::make_unique<TodayOverview>(window.session(), defaults, nullptr);
    overview->setViewState(&window.state);
    return overview;
}

// Must equal the key ending the overview writes, character for character (capitals, no braces),
// because the tests read the defaults directly.
QString keySuffixOf(const RewardWindowFixture &window)
{
    return window.child().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

class TodayOverviewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppPaths::configure(true); }
    // Runs before each slot and each data row. The random file name gives an empty store, so an
    // adjustment or guide put away in one test cannot stay hidden in the next.
    void init() { m_defaults = std::make_unique<UserDefaults>(m_folder.filePath(QUuid::createUuid().toString())); }

    // The rows take the first and last hour of each band: 5 to 10, 11 to 13, 14 to 17, and the
    // evening, which runs from 18 across midnight to 4.
    void greetingFollowsTheHour_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("greeting");
        QTest::newRow("4 o'clock") << 4 << "晚上好";
        QTest::newRow("5 o'clock") << 5 << "早上好";
        QTest::newRow("10 o'clock") << 10 << "早上好";
        QTest::newRow("11 o'clock") << 11 << "中午好";
        QTest::newRow("13 o'clock") << 13 << "中午好";
        QTest::newRow("14 o'clock") << 14 << "下午好";
        QTest::newRow("17 o'clock") << 17 << "下午好";
        QTest::newRow("18 o'clock") << 18 << "晚上好";
        QTest::newRow("midnight") << 0 << "晚上好";
    }
    void greetingFollowsTheHour()
    {
        QFETCH(int, hour);
        QFETCH(QString, greeting);
        QCOMPARE(TodayOverview::greeting(hour), greeting);
    }

    // The fraction is earned over cap, with the cap raised to at least 1 and the result held to 1.
    // So 3 of 0 becomes 3 / 1 and then 1.0 without a division by zero, and 90 / 60 = 1.5 also ends
    // at 1.0.
    void ticketGaugeFraction_data()
    {
        QTest::addColumn<qint64>("earned");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<double>("fraction");
        QTest::newRow("cap 0 counts as 1: full") << qint64(3) << qint64(0) << 1.0;
        QTest::newRow("cap 1") << qint64(0) << qint64(1) << 0.0;
        QTest::newRow("none of 60") << qint64(0) << qint64(60) << 0.0;
        QTest::newRow("half") << qint64(30) << qint64(60) << 0.5;
        QTest::newRow("beyond the cap") << qint64(90) << qint64(60) << 1.0;
    }
    void ticketGaugeFraction()
    {
        QFETCH(qint64, earned);
        QFETCH(qint64, cap);
        QFETCH(double, fraction);
        QCOMPARE(TodayOverview::ticketFraction(earned, cap), fraction);
    }

    void recommendedStep_data()
    {
        QTest::addColumn<std::optional<LearningSettings>>("learning");
        QTest::addColumn<int>("unlocked");
        QTest::addColumn<bool>("readingOverride");
        QTest::addColumn<Trainer::Page>("page");
        // An unset input method leaves the decision to the grade, and grade 3 is enough to
        // recommend reading at lesson 1. The explicit false in the next value takes that away.
        const auto grade3 = LearningSettings::make(3, std::nullopt);
        const auto grade3NoInput = LearningSettings::make(3, false);
        QTest::newRow("grade 3, input method unset") << std::optional(grade3) << 1 << false << Trainer::Page::reading;
        QTest::newRow("grade 3, no input method") << std::optional(grade3NoInput) << 1 << false
                                                  << Trainer::Page::typing;
        // Without settings the progress decides: lesson 4 still recommends typing, lesson 5
        // reading.
        QTest::newRow("no settings") << std::optional<LearningSettings>() << 4 << false << Trainer::Page::typing;
        QTest::newRow("no settings, lesson 5 open") << std::optional<LearningSettings>() << 5 << false
                                                    << Trainer::Page::reading;
        // Reading opened by hand counts even at lesson 1, as long as no settings forbid it.
        QTest::newRow("no settings, opened by hand") << std::optional<LearningSettings>() << 1 << true
                                                     << Trainer::Page::reading;
        // The copy already refuses the input method, so only the override could still open
        // reading; the explicit false must win over it.
        LearningSettings closed = grade3NoInput;
        closed.readingUnlocked = false;
        QTest::newRow("family closed reading below lesson 5") << std::optional(closed) << 1 << true
                                                              << Trainer::Page::typing;
    }
    void recommendedStep()
    {
        QFETCH(std::optional<LearningSettings>, learning);
        QFETCH(int, unlocked);
        QFETCH(bool, readingOverride);
        QFETCH(Trainer::Page, page);
        ProgressSnapshot progress;
        progress.unlocked = unlocked;
        progress.readingOverride = readingOverride;
        QCOMPARE(TodayOverview::recommendedPage(learning, progress), page);
    }

    // The sign picks the wording and the number is shown as a magnitude, so -3 reads as 3
    // deducted.
    void noticeAmount_data()
    {
        QTest::addColumn<qint64>("stars");
        QTest::addColumn<QString>("text");
        QTest::newRow("reward") << qint64(5) << "家长奖励了你 5 张心愿券";
        QTest::newRow("deduction") << qint64(-3) << "家长扣除了 3 张心愿券";
        // Only amounts above zero count as a reward; zero falls to the deduction wording.
        QTest::newRow("zero") << qint64(0) << "家长扣除了 0 张心愿券";
        // The lowest qint64 has no positive counterpart in that type, so plain negation would
        // overflow. Its magnitude, one above the highest qint64, must still be printed in full.
        QTest::newRow("lowest amount") << std::numeric_limits<qint64>::min() << "家长扣除了 9223372036854775808 张心愿券";
    }
    void noticeAmount()
    {
        QFETCH(qint64, stars);
        QFETCH(QString, text);
        QCOMPARE(ParentRewardNotice::amountText(stars), text);
    }

    void noticeOffersOnlyTheLatestAdjustment_data()
    {
        QTest::addColumn<std::optional<WalletView>>("report");
        QTest::addColumn<QString>("dismissed");
        QTest::addColumn<QString>("shown");
        // The wallet's view names the latest adjustment of the whole ledger (the store's tests
        // show which); an older one is never offered again.
        const WalletView adjusted = viewWithAdjustment(todayEvent("late", WalletEvent::Kind::adjustment, 5));
        QTest::newRow("latest adjustment") << std::optional(adjusted) << "" << "late";
        // Dismissing the latest leaves nothing to show, with no fallback to an earlier adjustment.
        // In the next row the dismissed id is a different one, so "late" is offered.
        QTest::newRow("latest put away, older never") << std::optional(adjusted) << "late" << "";
        QTest::newRow("older put away") << std::optional(adjusted) << "old" << "late";
        QTest::newRow("no adjustment") << std::optional(viewWithAdjustment(std::nullopt)) << "" << "";
        QTest::newRow("no report") << std::optional<WalletView>() << "" << "";
    }
    void noticeOffersOnlyTheLatestAdjustment()
    {
        QFETCH(std::optional<WalletView>, report);
        QFETCH(QString, dismissed);
        QFETCH(QString, shown);
        const std::optional<WalletEvent> event = ParentRewardNotice::shown(report, dismissed);
        QCOMPARE(event ? event->id : QString(), shown);
    }

    // A parent's reward in the child's real ledger reaches the today page once; put away,
    // it stays away across a relaunch until a newer adjustment comes; a sibling keeps its own.
    void parentRewardIsToldOnceAndStaysPutAway()
    {
        RewardWindowFixture window;
        const auto overview = overviewOf(window, *m_defaults);
        QVERIFY(!overview->hasPraise());

        // A spy records only what is emitted after it is attached, so it has to exist before the
        // adjustment.
        QSignalSpy changed(overview.get(), &TodayOverview::changed);
        // The fixture books the amount and reloads the window before returning, so the overview
        // can be read at once, without waiting.
        window.adjust(5, QStringLiteral("主动整理了书桌"));
        QVERIFY(!changed.isEmpty());
        QVERIFY(overview->hasPraise());
        QCOMPARE(overview->praiseText(), QStringLiteral("家长奖励了你 5 张心愿券"));
        // The wallet writes the parent's reason after who gave it.
        QCOMPARE(overview->praiseNote(), QStringLiteral("本机家长 · 主动整理了书桌"));
        QCOMPARE(overview->balance(), 5);

        overview->dismissPraise();
        QVERIFY(!overview->hasPraise());
        // The stored value is the adjustment's id, not a flag. That is what lets a later
        // adjustment, with a new id, appear again.
        QCOMPARE(m_defaults->string("reward.praise." + keySuffixOf(window)),
                 ParentRewardNotice::latestAdjustment(window.model().walletView())->id);

        // This overview never saw the dismissal itself; it can know of it only through the shared
        // defaults.
        const auto relaunched = overviewOf(window, *m_defaults);
        QVERIFY(!relaunched->hasPraise());
        window.adjust(-3, QStringLiteral("没有按时睡觉"));
        QCOMPARE(relaunched->praiseText(), QStringLiteral("家长扣除了 3 张心愿券"));

        // The sibling has a session and a child of its own but uses the same defaults, so only the
        // key's ending keeps the two children's notices apart.
        RewardWindowFixture sibling;
        const auto siblingOverview = overviewOf(sibling, *m_defaults);
        sibling.adjust(2, QStringLiteral("帮忙做饭"));
        QVERIFY(siblingOverview->hasPraise());
    }

    void hiddenRouteStaysHiddenForThatChildOnly()
    {
        RewardWindowFixture window;
        const auto overview = overviewOf(window, *m_defaults);
        QVERIFY(!overview->routeGuideHidden());
        overview->setRouteGuideHidden(true);
        QVERIFY(m_defaults->boolValue("guide.routeHidden." + keySuffixOf(window)));

        // A new overview is built for this one question, so the answer comes from the defaults and
        // not from the object that was set.
        QVERIFY(overviewOf(window, *m_defaults)->routeGuideHidden());
        RewardWindowFixture sibling;
        QVERIFY(!overviewOf(sibling, *m_defaults)->routeGuideHidden());
    }

    void ticketFiguresFollowTheWallet()
    {
        RewardWindowFixture window;
        const auto overview = overviewOf(window, *m_defaults);
        // The fixture edits only the viewing hours, so 60 is the daily cap of the rules otherwise
        // in force.
        QCOMPARE(overview->ticketText(), QStringLiteral("今日攒券 0 / 60 张"));
        window.adjust(12, QStringLiteral("考试进步"));
        // A parent's reward adds to the balance, not to what learning earned today.
        QCOMPARE(overview->balance(), 12);
        QCOMPARE(overview->ticketText(), QStringLiteral("今日攒券 0 / 60 张"));
    }

private:
    // Declared before the defaults and so destroyed after them: the folder is still there when the
    // last UserDefaults goes.
    QTemporaryDir m_folder;
    // Replaced by init before each test. The overviews using the previous one are locals of their
    // slots and are gone by then.
    std::unique_ptr<UserDefaults> m_defaults;
};

KIVORA_REGISTER_TEST(TodayOverviewTest)

#include "TodayOverviewTest.moc"
