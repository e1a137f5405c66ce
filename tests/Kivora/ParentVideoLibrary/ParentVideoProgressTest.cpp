/*
 * Tests how a child's progress in one video is worked out and kept up to date. The status tests
 * call the pure calculation with a bookmark, a duration, a journal date and the state of the
 * reading. The sheet tests save videos and bookmarks in a temporary library, then hand the sheet
 * two functions, one listing the children and one reading a child's journal on a worker thread. A
 * semaphore can hold those readings back, which lets a test look at the rows before the journal
 * arrives or start a newer reading meanwhile.
 */
#include "Kivora/ParentVideoLibrary/ChildWatchProgress.h"
#include "Kivora/ParentVideoLibrary/ParentVideoProgress.h"
#include "KivoraCore/Activity/ActivityLog.h"
#include "tests/Kivora/ParentVideoLibrary/ParentVideoLibraryBench.h"
#include "tests/support/TestRegistry.h"

#include <QSemaphore>
#include <QThreadPool>
#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent>

#include <limits>
#include <stdexcept>

using namespace kivora;
using namespace kivora::test;

namespace {

VideoBookmark bookmarkAt(double seconds, bool finished = false, std::optional<Date> updatedAt = std::nullopt)
{
    return VideoBookmark{seconds, finished, updatedAt};
}

QStringList progressTexts(const ParentVideoProgress &progress, const QString &key)
{
    QStringList texts;
    for (const QVariant &row : progress.rows())
        texts << row.toMap().value(key).toString();
    return texts;
}

} // namespace

// The sheet of the children's progress in one video: the status and bar of each child from
// its bookmark and the journal, who is listed, and the journal reading with its failure and
// the readings a newer one overtakes.
class ParentVideoProgressTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestLibraryOwner> m_owner;
    // Read through a function at the time of the call, so it must be filled before a sheet is
    // created.
    QList<ChildProfile> m_profiles;
    std::unique_ptr<ActivityLog> m_log;
    /// When set, every reading fails with this text.
    QString m_failure;
    /// Readings started, in order.
    int m_readings = 0;
    /// When set, each reading waits for one release.
    bool m_holdReadings = false;
    // Shared with the worker threads; permits left over from one test would let the next one's
    // held readings through.
    QSemaphore m_release;

    VideoLibrary &library() { return *m_owner->opened; }
    ParentVideoProgress::Sources sources()
    {
        // The first function lists the children, the second starts one journal reading for one
        // child and returns its future.
        return {[this] { return m_profiles; },
                [this](const QUuid &child) {
                    // Counter, failure text, log and semaphore are taken here, on the calling
                    // thread. The worker gets copies and does not touch the test object, so
                    // changing a setting later affects only readings started afterwards.
                    ++m_readings;
                    const QString failure = m_failure;
                    ActivityLog *log = m_log.get();
                    QSemaphore *release = m_holdReadings ? &m_release : nullptr;
                    return QtConcurrent::run([log, child, failure, release] {
                        if (release)
                            release->acquire();
                        // An exception thrown in the worker is carried by the future to whoever
                        // takes the result, which is how the sheet learns of the failure.
                        if (!failure.isEmpty())
                            throw std::runtime_error(failure.toStdString());
                        return log->readPage(std::nullopt, ActivityFilter::module(ActivityModule::videoWatching), 1000,
                                             ActivitySubject::child(child), std::nullopt);
                    });
                }};
    }
    // Appends one watch entry; the library destination is what ties it to the given video.
    void journal(const QUuid &child, double date, const QUuid &video, qint64 seconds)
    {
        m_log->append({.date = Date(date),
                       .actor = u"孩子"_qs,
                       .profile = child,
                       .action = u"观看视频"_qs,
                       .module = ActivityModule::videoWatching,
                       .video = VideoWatch{u"熊"_qs, VideoWatch::Source::reward, seconds},
                       .videoDestination = VideoWatch::Destination::library(video)});
    }

private slots:
    void init()
    {
        // The owner comes first because the log's file lies in the owner's temporary folder.
        m_owner = std::make_unique<TestLibraryOwner>();
        m_log = std::make_unique<ActivityLog>(m_owner->dir.filePath(u"activity.jsonl"_qs), ActivityLog::AppendOnlyFlag::off);
        m_profiles.clear();
        m_failure.clear();
        m_readings = 0;
        m_holdReadings = false;
    }
    void cleanup()
    {
        // Readings still held are let go and waited for.
        m_release.release(16);
        // Workers use the log through a plain pointer, so they must be done before it is
        // destroyed. The log then goes before the owner, whose folder holds its file.
        QThreadPool::globalInstance()->waitForDone();
        // Takes back the unused permits, so the semaphore starts the next test at zero.
        m_release.tryAcquire(m_release.available());
        m_log.reset();
        m_owner.reset();
    }

    void statusTexts_data()
    {
        // A bookmark position of -1 stands for no bookmark, a duration of -1 for none; a bar
        // of -1 for no bar.
        QTest::addColumn<double>("position");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<double>("duration");
        QTest::addColumn<bool>("journalDate");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("status");
        QTest::addColumn<double>("bar");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Finished wins over the position: 10 of 60 seconds would be a sixth, yet the bar is full.
        QTest::newRow("finished") << 10.0 << true << 60.0 << false << false << false << u"已看完"_qs << 1.0;
        QTest::newRow("half way") << 30.0 << false << 60.0 << false << false << false << u"看到 0:30 / 1:00"_qs << 0.5;
        // The text keeps the real position, while 90 / 60 = 1.5 is capped to a full bar.
        QTest::newRow("past the end") << 90.0 << false << 60.0 << false << true << false << u"看到 1:30 / 1:00"_qs << 1.0;
        // A bookmark decides the status by itself: neither the journal date nor the failed reading
        // changes the text.
        QTest::newRow("no duration") << 65.0 << false << -1.0 << true << true << true << u"看到 1:05"_qs << -1.0;
        // A zero duration is shown in the text but gives no bar, since there is nothing to divide
        // by.
        QTest::newRow("zero duration") << 5.0 << false << 0.0 << false << false << false << u"看到 0:05 / 0:00"_qs << -1.0;
        // A position that is not a number gets a dash and an empty bar, so the bad value does not
        // reach the display.
        QTest::newRow("not a number") << nan << false << 60.0 << false << true << false << u"看到 — / 1:00"_qs << 0.0;
        QTest::newRow("journal only") << -1.0 << false << 60.0 << true << true << false << u"已观看，未记录播放位置"_qs << -1.0;
        QTest::newRow("never watched") << -1.0 << false << 60.0 << false << true << false << u"未观看"_qs << -1.0;
        QTest::newRow("reading failed") << -1.0 << false << 60.0 << false << false << true << u"暂无播放位置"_qs << -1.0;
        // Neither loaded nor failed means that the reading is still under way; only a loaded
        // journal without a date allows the text for not watched.
        QTest::newRow("still reading") << -1.0 << false << 60.0 << false << false << false << u"正在读取…"_qs << -1.0;
    }

    void statusTexts()
    {
        QFETCH(double, position);
        QFETCH(bool, finished);
        QFETCH(double, duration);
        QFETCH(bool, journalDate);
        QFETCH(bool, loaded);
        QFETCH(bool, failed);
        QFETCH(QString, status);
        QFETCH(double, bar);
        // NaN does not equal -1.0, so that row still gets a bookmark. Likewise a duration of 0 is
        // passed on, as only negative ones stand for none.
        const std::optional<VideoBookmark> bookmark =
            position == -1.0 ? std::nullopt : std::optional(bookmarkAt(position, finished));
        const ChildWatchProgress progress =
            ChildWatchProgress::make(bookmark, duration < 0 ? std::nullopt : std::optional(duration),
                                     journalDate ? std::optional(Date(1000)) : std::nullopt, loaded, failed);
        QCOMPARE(progress.status, status);
        QCOMPARE(progress.bar.has_value(), bar >= 0);
        if (progress.bar)
            QCOMPARE(*progress.bar, bar);
    }

    // The last watch is the later of the bookmark's date and the journal's.
    void latestWatchIsTheLaterDate()
    {
        const auto early = std::optional(Date(100));
        const auto late = std::optional(Date(200));
        // The two calls swap the dates between bookmark and journal, so preferring one source
        // would fail one of them.
        QCOMPARE(ChildWatchProgress::make(bookmarkAt(1, false, early), 60, late, true, false).latest, late);
        QCOMPARE(ChildWatchProgress::make(bookmarkAt(1, false, late), 60, early, true, false).latest, late);
        QCOMPARE(ChildWatchProgress::make(bookmarkAt(1), 60, std::nullopt, true, false).latest, std::optional<Date>());
    }

    // Available children are listed; a family's shared video only for that family's children.
    // Rows read "正在读取…" until the journal is read, then its dates.
    void rowsFollowTheJournal()
    {
        const QUuid family = QUuid::createUuid();
        ChildProfile mia = ChildProfile::make(QUuid::createUuid(), u"Mia"_qs);
        ChildProfile leo = ChildProfile::make(QUuid::createUuid(), u"Leo"_qs);
        leo.family = family;
        ChildProfile away = ChildProfile::make(QUuid::createUuid(), u"Away"_qs);
        away.available = false;
        m_profiles = {mia, leo, away};
        LibraryVideo own = LibraryVideo::make(QUuid::createUuid(), u"熊"_qs, {}, LibraryWebPage::make(QUrl(u"https://v.example/1"_qs)), 60, true);
        LibraryVideo shared = LibraryVideo::make(QUuid::createUuid(), u"分享"_qs, {}, LibraryWebPage::make(QUrl(u"https://v.example/2"_qs)), 60, true);
        shared.sharedFamily = family;
        library().save(VideoLibrary::Index{{}, {own, shared}, {}});
        library().saveBookmark(leo.id, own.id, bookmarkAt(15));
        journal(mia.id, 1000, own.id, 30);
        journal(mia.id, 2000, own.id, 0);

        // The first reading is held back until the rows before it are seen.
        m_holdReadings = true;
        // Creating the sheet starts one reading for each listed child, two here, and both wait on
        // the semaphore. Leo's row is complete already, because his bookmark needs no journal.
        ParentVideoProgress progress(m_owner->opened, own.id, sources());
        QCOMPARE(progressTexts(progress, u"name"_qs), (QStringList{u"Mia"_qs, u"Leo"_qs}));
        QCOMPARE(progressTexts(progress, u"status"_qs), (QStringList{u"正在读取…"_qs, u"看到 0:15 / 1:00"_qs}));
        QSignalSpy finished(&progress, &ParentVideoProgress::loadFinished);
        // One permit for each of the two readings; with fewer, the load would not finish and the
        // wait would time out.
        m_release.release(2);
        QVERIFY(finished.wait());
        QCOMPARE(progressTexts(progress, u"status"_qs), (QStringList{u"已观看，未记录播放位置"_qs, u"看到 0:15 / 1:00"_qs}));
        QVERIFY(progressTexts(progress, u"caption"_qs).first().startsWith(u"最近观看 "_qs));
        QCOMPARE(progress.problem(), QString());

        // Holding is still on, so this sheet's reading stays blocked until cleanup; the names do
        // not depend on it.
        ParentVideoProgress sharedProgress(m_owner->opened, shared.id, sources());
        QCOMPARE(progressTexts(sharedProgress, u"name"_qs), QStringList{u"Leo"_qs});

        // The open sheet must notice the removal without a reload.
        library().removeVideo(own.id);
        QVERIFY(progress.removed());
        QVERIFY(progress.rows().isEmpty());
    }

    // A failed reading shows its problem; a later success clears it. A reading overtaken by
    // a newer one changes nothing.
    void failedAndOvertakenReadings()
    {
        ChildProfile mia = ChildProfile::make(QUuid::createUuid(), u"Mia"_qs);
        m_profiles = {mia};
        const LibraryVideo own = LibraryVideo::make(QUuid::createUuid(), u"熊"_qs, {}, LibraryWebPage::make(QUrl(u"https://v.example/1"_qs)), 60, true);
        library().save(VideoLibrary::Index{{}, {own}, {}});
        m_failure = u"磁盘坏了"_qs;
        ParentVideoProgress progress(m_owner->opened, own.id, sources());
        // The first reading starts with the sheet, so the failure text has to be set before that
        // and the result waited for.
        QTRY_VERIFY(progress.problem().startsWith(u"观看历史读取失败："_qs));
        QCOMPARE(progressTexts(progress, u"status"_qs), QStringList{u"暂无播放位置"_qs});

        m_failure.clear();
        m_holdReadings = true;
        QSignalSpy finished(&progress, &ParentVideoProgress::loadFinished);
        // Both reloads start while readings are held, so the first is overtaken before it can
        // deliver.
        progress.reload();
        progress.reload();
        m_release.release(2);
        QVERIFY(finished.wait());
        // Leaves time for the overtaken reading to report by mistake; without this pause the count
        // of one could pass too early.
        QTest::qWait(50);
        QCOMPARE(finished.size(), 1);
        // One failed reading and two reloads: the overtaken one did run, but only the newest
        // signalled and set the rows.
        QCOMPARE(m_readings, 3);
        QCOMPARE(progress.problem(), QString());
        QCOMPARE(progressTexts(progress, u"status"_qs), QStringList{u"未观看"_qs});
    }
};

KIVORA_REGISTER_TEST(ParentVideoProgressTest)
#include "ParentVideoProgressTest.moc"
