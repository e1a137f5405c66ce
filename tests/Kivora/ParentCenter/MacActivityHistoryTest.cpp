/*
 * Checks how MacActivityHistory turns the activity journal into a list: newest first, a hundred
 * entries at a time, narrowed by child, day and category. Entries are appended to a
 * MacActivityLog, the history reads them through that log, and the tests wait for loading() to
 * fall before comparing rows. A change of filter starts a new read by itself, without reload().
 */
#include "Kivora/ParentCenter/MacActivityHistory.h"
#include "tests/Kivora/ParentCenter/ParentCenterTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

/// Noon of March `day`, 2024, in the local time zone.
Date localNoon(int day)
{
    // A QDateTime made from a date and a time is in local time. Noon keeps the moment well inside
    // the day that the date filter works on.
    return Date::fromDateTime(QDateTime(QDate(2024, 3, day), QTime(12, 0)));
}

// Any given profile makes the actor 小明, none makes it 系统. Entries given no date share one moment,
// so their order in the list rests on the order they were appended in.
ActivityLog::Entry historyEntry(const QString &action, const QString &detail, ActivityModule module,
                                std::optional<QUuid> profile = std::nullopt, Date date = localNoon(10))
{
    return {.date = date,
            .actor = profile ? QStringLiteral("小明") : QStringLiteral("系统"),
            .profile = profile,
            .action = action,
            .detail = detail,
            .module = module};
}

// The details count from 0, so the newest entry reads count - 1: after 101 entries the top row
// ends in 100.
void appendNumbered(MacActivityLog &log, int count, std::optional<QUuid> profile = std::nullopt)
{
    for (int number = 0; number < count; ++number)
        log.append(historyEntry(QStringLiteral("应用启动"), QString::number(number), ActivityModule::lifecycle, profile));
}

} // namespace

class MacActivityHistoryTest : public QObject {
    Q_OBJECT

private slots:
    void init() { prepareCentreData(); }
    void cleanup() { Keychain::setSharedBackendForTesting(nullptr); }

    void pagesHoldAHundredEntries_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("more");
        QTest::newRow("empty journal") << 0 << 0 << false;
        QTest::newRow("exactly one page") << 100 << 100 << false;
        // The smallest journal with a second page. With exactly 100 entries more() must be false,
        // so a full page alone does not mean that older entries exist.
        QTest::newRow("one more") << 101 << 100 << true;
    }

    void pagesHoldAHundredEntries()
    {
        QFETCH(int, entries);
        QFETCH(int, shown);
        QFETCH(bool, more);
        ChildSession session(false);
        MacActivityLog log(UserDefaults::standard());
        appendNumbered(log, entries);
        MacActivityHistory history(log, session);
        QAbstractItemModelTester tester(&history);
        history.reload();
        // reload() returns before the read is done. Without this check the wait below could pass
        // on a load that never began.
        QVERIFY(history.loading());
        QTRY_VERIFY(!history.loading());
        QCOMPARE(history.count(), shown);
        QCOMPARE(history.more(), more);
        QCOMPARE(history.error(), QString());
        if (shown > 0)
            QCOMPARE(history.data(history.index(0), MacActivityHistory::ActorLineRole).toString(),
                     QStringLiteral("系统 · %1").arg(entries - 1));
    }

    void olderEntriesFollowTheOldestShown()
    {
        ChildSession session(false);
        MacActivityLog log(UserDefaults::standard());
        appendNumbered(log, 101);
        MacActivityHistory history(log, session);
        QAbstractItemModelTester tester(&history);
        history.reload();
        QTRY_VERIFY(!history.loading());
        history.loadMore();
        QTRY_VERIFY(!history.loading());
        QCOMPARE(history.count(), 101);
        QVERIFY(!history.more());
        // The first page holds 100 down to 1. The older page is added below it, so the row at
        // index 100 is entry 0.
        QCOMPARE(history.data(history.index(100), MacActivityHistory::ActorLineRole).toString(),
                 QStringLiteral("系统 · 0"));
    }

    void newChoiceCancelsTheRunningLoadAndStartsFromTheNewest()
    {
        ChildSession session(false);
        MacActivityLog log(UserDefaults::standard());
        appendNumbered(log, 150, xiaoming);
        appendNumbered(log, 3);
        MacActivityHistory history(log, session);
        QAbstractItemModelTester tester(&history);
        history.reload();
        QTRY_VERIFY(!history.loading());
        history.loadMore();
        // Chosen right after loadMore(), before its result is awaited. The shown rows go at once,
        // and of the 153 entries the 3 without a child are left. A late result of the older page
        // would put 小明's entries among them.
        history.setSubjectIndex(1); // entries without a child
        QCOMPARE(history.count(), 0);
        QTRY_VERIFY(!history.loading());
        QCOMPARE(columnOf(history, MacActivityHistory::ActorLineRole),
                 (QStringList{"系统 · 2", "系统 · 1", "系统 · 0"}));

        // Choices 0 and 1 are not children, so the profiles start at 2. 小明 has 150 entries: a
        // first page of 100 and more to come.
        history.setSubjectIndex(2 + 0); // the first child profile, 小明
        QTRY_VERIFY(!history.loading());
        QCOMPARE(history.count(), 100);
        QVERIFY(history.more());
    }

    void oneDayOrAllDays()
    {
        ChildSession session(false);
        MacActivityLog log(UserDefaults::standard());
        log.append(historyEntry(QStringLiteral("应用启动"), "10", ActivityModule::lifecycle, std::nullopt, localNoon(10)));
        log.append(historyEntry(QStringLiteral("应用启动"), "11", ActivityModule::lifecycle, std::nullopt, localNoon(11)));
        MacActivityHistory history(log, session);
        // The time of day does not narrow the list: 23:00 on the 10th still finds the entry of
        // that noon.
        history.setDate(QDateTime(QDate(2024, 3, 10), QTime(23, 0)));
        history.setAllDates(false);
        QTRY_VERIFY(!history.loading());
        QCOMPARE(columnOf(history, MacActivityHistory::ActorLineRole), (QStringList{"系统 · 10"}));
        history.setAllDates(true);
        QTRY_VERIFY(!history.loading());
        QCOMPARE(history.count(), 2);
    }

    void filterPickersNarrowTheList()
    {
        ChildSession session(false);
        MacActivityLog log(UserDefaults::standard());
        log.append(historyEntry(QStringLiteral("使用模块"), QStringLiteral("正在练习打字"), ActivityModule::typing, xiaoming));
        log.append(historyEntry(QStringLiteral("家长验证通过"), QString(), ActivityModule::security));
        MacActivityHistory history(log, session);
        history.reload();
        QTRY_VERIFY(!history.loading());
        history.filterPickers()->chooseCategoryAt(1); // 使用日志
        QTRY_VERIFY(!history.loading());
        QCOMPARE(columnOf(history, MacActivityHistory::TitleRole), (QStringList{"使用模块"}));
    }

    void rowsSayWhatHappened()
    {
        ChildSession session(false);
        MacActivityLog log(UserDefaults::standard());
        ActivityLog::Entry watch = historyEntry(QStringLiteral("观看视频"), QStringLiteral("看完了"),
                                                ActivityModule::videoWatching, xiaoming);
        // 3725 seconds are 3600 + 120 + 5, shown as 1小时2分钟5秒. For a video the row's title is the
        // video's, and the source and time watched stand in place of the detail.
        watch.video = VideoWatch{QStringLiteral("海底世界"), VideoWatch::Source::reward, 3725};
        log.append(watch);
        log.append(historyEntry(QStringLiteral("家长验证通过"), QString(), ActivityModule::security));
        log.append(historyEntry(QStringLiteral("使用模块"), QStringLiteral("正在练习打字"), ActivityModule::typing, xiaoming));
        QFile journal(log.openLog().file());
        QVERIFY(journal.open(QIODevice::Append));
        journal.write("{\"date\":"); // a torn last line
        // Closing flushes the buffered bytes, so the history finds the torn line in the file.
        journal.close();

        MacActivityHistory history(log, session);
        history.reload();
        QTRY_VERIFY(!history.loading());
        // The torn line was written last and so stands first, as a 系统 row of unknown time. The
        // whole lines before it are still read.
        QCOMPARE(columnOf(history, MacActivityHistory::TitleRole),
                 (QStringList{"日志记录不完整", "使用模块", "家长验证通过", "海底世界"}));
        QCOMPARE(columnOf(history, MacActivityHistory::KindLineRole),
                 (QStringList{"Kivora 应用日志 · 应用运行", "使用日志 · 键盘指法", "Kivora 应用日志 · 验证与安全",
                              "使用日志 · 视频观看"}));
        QCOMPARE(columnOf(history, MacActivityHistory::ActorLineRole),
                 (QStringList{"系统 · 原始记录已保留。", "小明 · 正在练习打字", "系统", "小明 · 奖励视频 · 观看 1小时2分钟5秒"}));
        QCOMPARE(history.data(history.index(0), MacActivityHistory::TimeRole).toString(), QStringLiteral("时间未知"));
        QVERIFY(history.data(history.index(1), MacActivityHistory::TimeRole).toString().startsWith("2024年3月10日"));
    }

    void problemLinesComeFromTheLog()
    {
        ChildSession session(false);
        MacActivityLog log(UserDefaults::standard());
        MacActivityHistory history(log, session);
        // Both texts are set after the history is built and read back without a reload. Failed
        // writing and pending sync stay two separate lines.
        log.setProblem(QStringLiteral("有操作日志未能写入：磁盘已满"));
        log.setSyncProblem(QStringLiteral("操作日志等待同步：网络不可用"));
        QCOMPARE(history.problem(), QStringLiteral("有操作日志未能写入：磁盘已满"));
        QCOMPARE(history.syncProblem(), QStringLiteral("操作日志等待同步：网络不可用"));
    }

    void subjectsNameEveryChildProfile()
    {
        ChildSession session(false);
        MacActivityLog log(UserDefaults::standard());
        MacActivityHistory history(log, session);
        // The two general choices come first, then the profiles in the order prepareCentreData()
        // wrote them. setSubjectIndex() counts along this list.
        QCOMPARE(history.subjectLabels(),
                 (QStringList{"全部记录", "未关联孩子的记录", "小明", "小红", "家庭孩子"}));
    }
};

KIVORA_REGISTER_TEST(MacActivityHistoryTest)
#include "MacActivityHistoryTest.moc"
