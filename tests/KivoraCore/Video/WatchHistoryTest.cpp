/*
 * Follows a watch from the player's steps to what the app shows of it later. The session and clock
 * tests pass in every instant by hand, so no real time goes by. The journal tests write records
 * with journal(), read them back with records() and give them to VideoLibrary together with
 * videos, bookmarks or website entries. init opens an empty log before each test, so no record
 * carries over to the next.
 */
#include "KivoraCore/Activity/ActivityFilter.h"
#include "KivoraCore/Activity/ActivityLog.h"
#include "KivoraCore/Video/VideoLibrary.h"
#include "KivoraCore/Video/VideoWatchSession.h"
#include "tests/support/TestRegistry.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

using namespace kivora;
using namespace std::chrono_literals;

namespace {

using WatchItem = VideoWatchSession::Item;
using WatchSource = VideoWatch::Source;

// The library id is fixed, so two items differ just in the arguments given.
WatchItem watchItem(const QString &id, const QString &title = u"小熊"_qs, WatchSource source = WatchSource::free)
{
    return {id, title, source, VideoWatch::Destination::library(QUuid::fromString(u"55555555-5555-5555-5555-555555555555"))};
}

/// Steps one session: `item` at each instant (in milliseconds; negative means nothing plays).
std::optional<VideoWatchSession::Record> stepThrough(VideoWatchSession &session, const std::optional<WatchItem> &item,
                                                     std::initializer_list<int> playing, std::initializer_list<int> idle = {})
{
    // Keeps the last record handed back. All playing instants run before the idle ones, so playing
    // on after a pause takes a second call on the same session.
    std::optional<VideoWatchSession::Record> last;
    for (int ms : playing)
        if (auto record = session.step(item, std::chrono::milliseconds(ms), Date(ms / 1000.0)))
            last = record;
    for (int ms : idle)
        if (auto record = session.step(std::nullopt, std::chrono::milliseconds(ms), Date(ms / 1000.0)))
            last = record;
    return last;
}

// With `cached` the video gets a sharedFamily. In the tests below, free watches match such videos
// by title, and reward watches match those without one.
LibraryVideo historyVideo(const QString &name, bool cached = false)
{
    LibraryVideo video = LibraryVideo::make(QUuid::createUuid(), name, {}, LibraryWebPage{}, std::nullopt, false);
    if (cached)
        video.sharedFamily = QUuid::createUuid();
    return video;
}

} // namespace

class WatchHistoryTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QUuid m_child = QUuid::createUuid();
    std::unique_ptr<ActivityLog> m_log;

    /// Journals a watch of the child at `date`.
    void journal(double date, const QString &title, WatchSource source, qint64 seconds,
                 const std::optional<VideoWatch::Destination> &destination, std::optional<QUuid> profile = {})
    {
        m_log->append({.date = Date(date),
                       .actor = u"小明"_qs,
                       .profile = profile ? profile : std::optional(m_child),
                       .action = u"观看视频"_qs,
                       .module = ActivityModule::videoWatching,
                       .video = VideoWatch{title, source, seconds},
                       .videoDestination = destination});
    }
    // Reading through the log means the library functions get records as they come back from the
    // journal, not the structs the test filled in.
    QList<ActivityRecord> records() const
    {
        return m_log->readPage(std::nullopt, ActivityFilter::all(), 1000, std::nullopt);
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // The log is opened on the same path for each test, so the old file has to go first or its
        // records would show up in this test's results.
        QFile::remove(m_dir.filePath(u"activity.jsonl"_qs));
        m_log = std::make_unique<ActivityLog>(m_dir.filePath(u"activity.jsonl"_qs), ActivityLog::AppendOnlyFlag::off);
    }

    void sessionsRoundToWholeSeconds_data()
    {
        QTest::addColumn<int>("playedMs");
        QTest::addColumn<qint64>("seconds");
        // 400 ms would round to 0, so the result is raised to 1: a watch that played at all is not
        // recorded as empty.
        QTest::newRow("0.4 s is at least 1") << 400 << qint64(1);
        QTest::newRow("1.5 s rounds up") << 1500 << qint64(2);
        QTest::newRow("2.4 s rounds down") << 2400 << qint64(2);
    }

    void sessionsRoundToWholeSeconds()
    {
        QFETCH(int, playedMs);
        QFETCH(qint64, seconds);
        VideoWatchSession session;
        // For 1500 the steps are 0, 200 and 1500 ms, which add up to 200 + 1300 = 1500 ms and
        // round to 2 s. Finishing at the instant of the last step adds nothing more.
        QVERIFY(!stepThrough(session, watchItem(u"a"_qs), {0, 200, playedMs}));
        const auto record = session.finish(std::chrono::milliseconds(playedMs));
        QVERIFY(record);
        QCOMPARE(record->video, (VideoWatch{u"小熊"_qs, WatchSource::free, seconds}));
        QCOMPARE(record->start, Date(0));
        // Finishing also empties the session, so the same watch cannot be handed back twice.
        QVERIFY(!session.item());
    }

    void sessionEdges()
    {
        VideoWatchSession fresh;
        QVERIFY(!fresh.finish(0ns));
        VideoWatchSession once;
        // A single step followed by a finish at the same instant has played 0 ms and gives no
        // record. The minimum of one second applies to time above zero.
        once.step(watchItem(u"a"_qs), 5s, Date(5));
        QVERIFY(!once.finish(5s));

        // A pause under 3 s keeps the session; paused time does not count.
        VideoWatchSession paused;
        // Time counts up to the first empty step: 0 to 2000 ms gives 2 s, the pause from 2000 to
        // 5000 gives nothing, and 5000 to 6000 gives 1 s, 3 s in all. The last empty step, at
        // 4900, is 2.9 s into the pause, so the session is still open when playing resumes.
        stepThrough(paused, watchItem(u"a"_qs), {0, 1000}, {2000, 4900});
        QVERIFY(!stepThrough(paused, watchItem(u"a"_qs), {5000, 6000}));
        QCOMPARE(paused.finish(6000ms)->video.seconds, qint64(3));

        // Ends at the first empty step 3 s after the pause began; later ones hand back nothing.
        VideoWatchSession ended;
        stepThrough(ended, watchItem(u"a"_qs), {0, 1000});
        QVERIFY(!ended.step(std::nullopt, 2000ms, Date(2)));
        QVERIFY(!ended.step(std::nullopt, 3000ms, Date(3)));
        // The pause began at 2000 ms, so the step at 3000 is 1 s into it and the one at 5000
        // reaches 3 s. The record holds the 2 s played before the pause, not the 5 s that passed.
        const auto record = ended.step(std::nullopt, 5000ms, Date(5));
        QVERIFY(record);
        QCOMPARE(record->video.seconds, qint64(2));
        QVERIFY(!ended.step(std::nullopt, 6000ms, Date(6)));
    }

    void changesOfWhatPlays()
    {
        VideoWatchSession session;
        stepThrough(session, watchItem(u"a"_qs), {0, 1000});
        // A new title for the same id and source does not end the session; the record takes over
        // the new name.
        QVERIFY(!session.step(watchItem(u"a"_qs, u"新名字"_qs), 2000ms, Date(2)));
        // A change of source ends the session and starts another in the same step. The date is 30
        // although the instant is 3 s, which shows that the start comes from the date while the
        // seconds come from the instants.
        const auto ended = session.step(watchItem(u"a"_qs, u"新名字"_qs, WatchSource::reward), 3000ms, Date(30));
        QVERIFY(ended);
        QCOMPARE(ended->video, (VideoWatch{u"新名字"_qs, WatchSource::free, 3}));
        QCOMPARE(session.start(), Date(30));
        QCOMPARE(session.item()->source, WatchSource::reward);
    }

    void freeClockCountsPlayingStretches()
    {
        FreeVideoPlaybackClock clock;
        // Starting far from zero shows that the clock counts differences, not the instants
        // themselves.
        const auto t0 = std::chrono::nanoseconds(1'000'000'000'000);
        clock.advance(true, t0);
        clock.advance(true, t0 + 5s);
        // The stretch still playing counts up to the instant asked about: 5 s advanced plus 1 s
        // open.
        QCOMPARE(clock.milliseconds(t0 + 6s), qint64(6000));
        // Stops after 7999.9 ms, which is cut to 7999 rather than rounded to 8000. Asking at 100 s
        // gives the same, as stopped time does not count.
        clock.advance(false, t0 + 7999900us);
        QCOMPARE(clock.milliseconds(t0 + 100s), qint64(7999));
    }

    void activityTitles_data()
    {
        QTest::addColumn<WatchSource>("source");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("title");
        // 3725 s is 3600 + 2 × 60 + 5, so all three units appear; the next row, 60 s, leaves out
        // the seconds because they are zero.
        QTest::newRow("free") << WatchSource::free << qint64(3725) << u"免费视频 · 观看 1小时2分钟5秒"_qs;
        QTest::newRow("reward") << WatchSource::reward << qint64(60) << u"奖励视频 · 观看 1分钟"_qs;
        QTest::newRow("website") << WatchSource::website << qint64(45) << u"视频网站 · 观看 45秒"_qs;
    }

    void activityTitles()
    {
        QFETCH(WatchSource, source);
        QFETCH(qint64, seconds);
        QFETCH(QString, title);
        QCOMPARE((VideoWatch{u"海底世界"_qs, source, seconds}.activityTitle()), title);
    }

    void destinationsDecodeOneCase()
    {
        const QJsonObject library{{"_0", "55555555-5555-5555-5555-555555555555"}};
        const QJsonObject web{{"entry", "66666666-6666-6666-6666-666666666666"}, {"page", "https://v.example/p"}};
        // Two known cases at once are refused, while an unknown key beside a known one is ignored,
        // as the next line shows.
        QVERIFY_THROWS_EXCEPTION(DecodingError, VideoWatch::Destination::fromJson(QJsonObject{{"library", library}, {"website", web}}));
        QVERIFY(VideoWatch::Destination::fromJson(QJsonObject{{"library", library}, {"other", 1}}).asLibrary());
        // The source "Free" is refused rather than read as some default.
        QVERIFY_THROWS_EXCEPTION(DecodingError, VideoWatch::fromJson(QJsonObject{{"title", "x"}, {"source", "Free"}, {"seconds", 3}}));
    }

    void historyFromAJournal()
    {
        const LibraryVideo bear = historyVideo(u"小熊"_qs);
        const LibraryVideo twinA = historyVideo(u"双胞胎"_qs);
        const LibraryVideo twinB = historyVideo(u"双胞胎"_qs);
        const LibraryVideo shared = historyVideo(u"共享"_qs, true);
        const LibraryVideo sharedTwin = historyVideo(u"小熊"_qs, true);
        const LibraryVideo finished = historyVideo(u"看完了"_qs);
        const LibraryVideo untouched = historyVideo(u"没看"_qs);
        const QUuid deleted = QUuid::createUuid();
        const QUuid entry = QUuid::createUuid();
        const QString page = u"https://v.example/watch/1"_qs;

        // Matched by its id although the title is an old one; the row shows the video's current
        // title.
        journal(100, u"旧名字"_qs, WatchSource::reward, 30, VideoWatch::Destination::library(bear.id));
        // Without a destination the title and source decide. The shared video of the same name
        // does not compete for a reward watch, so this counts for `bear`.
        journal(200, u"小熊"_qs, WatchSource::reward, 30, std::nullopt);
        // Two videos fit this title equally well, so neither gets a row.
        journal(150, u"双胞胎"_qs, WatchSource::reward, 30, std::nullopt);
        journal(160, u"共享"_qs, WatchSource::free, 30, std::nullopt);
        // The id names a video no longer in the list, so this adds no row, and neither does the
        // bookmark under that id.
        journal(170, u"小熊"_qs, WatchSource::reward, 30, VideoWatch::Destination::library(deleted));
        // This watch has no page and gives way to the one at 605, which has the same title and a
        // page. In the next pair the watch without a page is the newer one, at 700, and both get
        // rows.
        journal(600, u"网页"_qs, WatchSource::website, 40, std::nullopt);
        journal(605, u"网页"_qs, WatchSource::website, 40, VideoWatch::Destination::website(entry, page));
        journal(700, u"别的网页"_qs, WatchSource::website, 40, std::nullopt);
        journal(690, u"别的网页"_qs, WatchSource::website, 40, VideoWatch::Destination::website(entry, page + u"2"_qs));
        // The newest date of the journal, but nothing was played, so there is no row.
        journal(800, u"零秒"_qs, WatchSource::website, 0, std::nullopt);

        QMap<QUuid, VideoBookmark> bookmarks;
        // Later than both journalled watches of `bear`, at 100 and 200, so the row says 250.
        bookmarks.insert(bear.id, VideoBookmark{12, false, Date(250)});
        // Finished with no journal record: the bookmark alone is enough for a row at 50.
        bookmarks.insert(finished.id, VideoBookmark{0, true, Date(50)});
        // Position 0 and not finished means never watched, so even this late date gives no row.
        bookmarks.insert(untouched.id, VideoBookmark{0, false, Date(900)});
        bookmarks.insert(deleted, VideoBookmark{5, false, Date(950)});

        const QList<LibraryVideo> videos{bear, twinA, twinB, shared, sharedTwin, finished, untouched};
        const QList<VideoHistoryItem> history = VideoLibrary::watchHistory(videos, bookmarks, records());
        QStringList rows;
        for (const VideoHistoryItem &item : history)
            rows.append(item.title + u'@' + QString::number(item.lastWatched ? item.lastWatched->secondsSinceReferenceDate() : -1));
        QCOMPARE(rows, (QStringList{u"别的网页@700"_qs, u"别的网页@690"_qs, u"网页@605"_qs, u"小熊@250"_qs, u"共享@160"_qs,
                                    u"看完了@50"_qs}));
        // The indexes follow the rows above, newest first: 3 is `bear`, 4 the shared video and 2
        // the page at 605.
        QCOMPARE(history[3].source, WatchSource::reward);
        QCOMPARE(history[3].destination, VideoWatch::Destination::library(bear.id));
        QCOMPARE(history[4].source, WatchSource::free);
        QCOMPARE(history[2].destination, VideoWatch::Destination::website(entry, page));
    }

    void recentPagesFromAJournal()
    {
        VideoEntry site = VideoEntry::create(u"视频站"_qs, u"https://v.example/"_qs, {u"v.example"_qs}, QString());
        // Five pages at 101 to 105; the result keeps the newest three, newest first, which are
        // episodes 5, 4 and 3.
        for (int i = 1; i <= 5; ++i)
            journal(100 + i, u"第%1集"_qs.arg(i), WatchSource::website, 20,
                    VideoWatch::Destination::website(site.id, u"https://v.example/ep/%1"_qs.arg(i)));
        VideoEntry other = VideoEntry::create(u"别的站"_qs, u"https://w.example/"_qs, {u"w.example"_qs}, QString());
        // One address watched three times becomes one page with the newest title, the one from
        // 203.
        for (int i = 1; i <= 3; ++i)
            journal(200 + i, u"标题%1"_qs.arg(i), WatchSource::website, 20,
                    VideoWatch::Destination::website(other.id, u"https://w.example/same"_qs));
        // Newer than the rest, but its host is not among the entry's hosts, so the page is left
        // out.
        journal(300, u"外站"_qs, WatchSource::website, 20, VideoWatch::Destination::website(other.id, u"https://evil.example/x"_qs));
        journal(301, u"零秒"_qs, WatchSource::website, 0, VideoWatch::Destination::website(other.id, u"https://w.example/zero"_qs));
        journal(302, u"旧站"_qs, WatchSource::website, 20,
                VideoWatch::Destination::website(QUuid::createUuid(), u"https://w.example/old"_qs));

        const auto pages = VideoLibrary::recentWebPages({site, other}, records());
        // The watch under an unknown entry id adds no key of its own.
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages.value(site.id),
                 (QList<RecentWebsitePage>{{u"https://v.example/ep/5"_qs, u"第5集"_qs},
                                           {u"https://v.example/ep/4"_qs, u"第4集"_qs},
                                           {u"https://v.example/ep/3"_qs, u"第3集"_qs}}));
        QCOMPARE(pages.value(other.id), (QList<RecentWebsitePage>{{u"https://w.example/same"_qs, u"标题3"_qs}}));
        QVERIFY(VideoLibrary::recentWebPages({}, {}).isEmpty());
    }

    void lastWatchPerChild()
    {
        const LibraryVideo bear = historyVideo(u"小熊"_qs);
        const QUuid sister = QUuid::createUuid();
        journal(100, u"小熊"_qs, WatchSource::reward, 10, std::nullopt);
        // Linked by id, so it counts under another title, and 300 is the child's latest watch of
        // `bear`.
        journal(300, u"别的"_qs, WatchSource::reward, 10, VideoWatch::Destination::library(bear.id));
        journal(200, u"小熊"_qs, WatchSource::reward, 10, std::nullopt);
        // A free watch does not count for a video that is not shared; otherwise the child's date
        // would be 400.
        journal(400, u"小熊"_qs, WatchSource::free, 10, std::nullopt);
        journal(150, u"小熊"_qs, WatchSource::reward, 10, std::nullopt, sister);
        // Appended directly because journal() fills in m_child when no profile is given. Without a
        // profile this watch belongs to no child, so its date of 900 appears nowhere.
        m_log->append({.date = Date(900),
                       .actor = u"系统"_qs,
                       .action = u"观看视频"_qs,
                       .module = ActivityModule::videoWatching,
                       .video = VideoWatch{u"小熊"_qs, WatchSource::reward, 10}});

        const QMap<QUuid, Date> latest = VideoLibrary::lastWatchedByProfile(bear, {bear}, records());
        QCOMPARE(latest, (QMap<QUuid, Date>{{m_child, Date(300)}, {sister, Date(150)}}));
        // Another reward video of the same name makes the legacy records ambiguous.
        const QMap<QUuid, Date> ambiguous = VideoLibrary::lastWatchedByProfile(bear, {bear, historyVideo(u"小熊"_qs)}, records());
        // The watches known by title alone drop out. The sister had no other and disappears, while
        // the child keeps 300, which is linked by id.
        QCOMPARE(ambiguous, (QMap<QUuid, Date>{{m_child, Date(300)}}));
    }
};

KIVORA_REGISTER_TEST(WatchHistoryTest)
#include "WatchHistoryTest.moc"
