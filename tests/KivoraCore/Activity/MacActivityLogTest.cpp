/*
 * Exercises the activity log through its public calls: one test appends entries for two children
 * and reads one child's video records back, the other counts the change signals of two setters.
 * Both tests build their own log over the standard user defaults and run between the two
 * AppPaths::configure calls.
 */
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Profiles/ChildProfile.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace kivora;

namespace {

ChildProfile watchingChild(int number, const QString &name)
{
    // Pads the number to twelve digits, as the last group of a UUID needs: 1 ends in 000000000001.
    // Distinct numbers therefore give the children distinct ids.
    return ChildProfile::make(
        QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(number, 12, 10, QLatin1Char('0'))), name);
}

} // namespace

class MacActivityLogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppPaths::configure(true); }
    void cleanupTestCase() { AppPaths::configure(false); }

    void videoRecordsAreTheChildsWatchesNewestFirst()
    {
        MacActivityLog log(UserDefaults::standard());
        const ChildProfile xiaoming = watchingChild(1, QStringLiteral("小明"));
        const ChildProfile xiaohong = watchingChild(2, QStringLiteral("小红"));
        const auto watch = [&](const ChildProfile &child, const QString &title) {
            ActivityLog::Entry entry = log.entry(child.name, QStringLiteral("观看视频"), QString(), &child,
                                                 ActivityModule::videoWatching);
            entry.video = VideoWatch{title, VideoWatch::Source::free, 60};
            log.append(entry);
        };
        watch(xiaoming, QStringLiteral("恐龙"));
        watch(xiaohong, QStringLiteral("海洋"));
        // This entry belongs to the right child but carries no video, so the read below must leave
        // it out, just like the other child's watch.
        QVERIFY(log.record(xiaoming.name, QStringLiteral("孩子登录"), QString(), &xiaoming,
                           ActivityModule::childSession));
        watch(xiaoming, QStringLiteral("星空"));

        QFuture<QList<ActivityRecord>> read = log.videoRecords(xiaoming.id);
        // Blocks until the read has finished. The size check that follows guards both at() calls.
        const QList<ActivityRecord> records = read.result();
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.at(0).video()->title, QStringLiteral("星空"));
        QCOMPARE(records.at(1).video()->title, QStringLiteral("恐龙"));
        QCOMPARE(records.at(0).profileID, xiaoming.id);
    }

    void problemLinesAndRevisionNotifyOnlyOnChange()
    {
        MacActivityLog log(UserDefaults::standard());
        QSignalSpy problems(&log, &MacActivityLog::syncProblemChanged);
        QSignalSpy revisions(&log, &MacActivityLog::videoRevisionChanged);
        log.setSyncProblem(QStringLiteral("操作日志等待同步：网络不可用"));
        log.setSyncProblem(QStringLiteral("操作日志等待同步：网络不可用"));
        log.setVideoRevision(log.videoRevision() + 1);
        // The argument is read after the step above, so it equals the stored revision and must
        // stay silent.
        log.setVideoRevision(log.videoRevision());
        QCOMPARE(problems.size(), 1);
        QCOMPARE(revisions.size(), 1);
        QCOMPARE(log.syncProblemText(), QStringLiteral("操作日志等待同步：网络不可用"));
    }
};

KIVORA_REGISTER_TEST(MacActivityLogTest)
#include "MacActivityLogTest.moc"
