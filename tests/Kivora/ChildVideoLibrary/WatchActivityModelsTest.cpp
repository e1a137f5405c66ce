// The models behind the child's watch history and web-site list: the journal reading with
// its failure line, the history rows with their progress, selections and enabled state, the
// recent pages of each site, the saved point of a recent page across the player's tabs, the
// sites' icons and the reward-time banner's text. Over a real journal, a real training
// database and a reward player watching for the child.
#include "Kivora/ChildVideoLibrary/ChildVideoHistoryModel.h"
#include "Kivora/ChildVideoLibrary/RecentWebsitePosition.h"
#include "Kivora/ChildVideoLibrary/RewardTimeStatus.h"
#include "Kivora/ChildVideoLibrary/VideoActivityLoader.h"
#include "Kivora/ChildVideoLibrary/WebsiteIconLoader.h"
#include "Kivora/ChildVideoLibrary/WebsiteListModel.h"
#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/WebVideo/WebsiteIconCache.h"
#include "tests/Kivora/RewardPlayer/RewardViewingBench.h"
#include "tests/support/JournalAside.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestRegistry.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QThreadPool>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

// The one text form in which these tests hand ids to the models: no braces, upper case.
QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// A shared video differs from a plain one only in carrying a random family id; the test of the
// enabling flags uses such a video as its free one.
LibraryVideo historyVaultVideo(const QString &name, bool shared = false)
{
    LibraryVideo video = LibraryVideo::make(QUuid::createUuid(), name, {}, VaultMedia{QUuid::createUuid(), 1000}, 120, true);
    if (shared)
        video.sharedFamily = QUuid::createUuid();
    return video;
}

VideoEntry historySite(const QString &name, const QString &host)
{
    return VideoEntry::create(name, QStringLiteral("https://") + host + u'/', {host}, QString());
}

// Reads one role of every row by its name, top to bottom. The values go through toString(), so a
// bool role is compared with the words "true" and "false". QHash::key() gives 0, which is
// Qt::DisplayRole, for a name the model does not have, so a misspelt role shows up as wrong values
// and not as an error.
QStringList modelColumn(const QAbstractItemModel &model, const QByteArray &role)
{
    const int roleNumber = model.roleNames().key(role);
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values << model.data(model.index(row, 0), roleNumber).toString();
    return values;
}

// The untouched value of one cell, for roles such as "recentPages" whose lists would be lost in
// modelColumn's conversion to text.
QVariant modelValue(const QAbstractItemModel &model, int row, const QByteArray &role)
{
    return model.data(model.index(row, 0), model.roleNames().key(role));
}

} // namespace

// Every test gets its own bench, with journal, store, fake library and player, and a trainer
// reading that bench's store. The models are not handed the library, so the bench's fake is
// installed as the shared one for the length of a test.
class WatchActivityModelsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<RewardViewingBench> m_bench;
    // Uses the bench's store without owning it, so it has to go before the bench does; cleanup()
    // keeps to that order.
    std::unique_ptr<Trainer> m_trainer;

    QUuid child() const { return m_bench->child.id; }
    // The content behind the shared library. Tests change it in place, also after a model was
    // built on it.
    FakeLibrary &library() { return *m_bench->library.content; }

    /// One finished watch of the child in the journal, `minutesAgo` before the bench's noon.
    void journalWatch(const QString &title, VideoWatch::Source source, qint64 seconds,
                      const std::optional<VideoWatch::Destination> &destination, double minutesAgo)
    {
        // Counted back from the bench's fixed noon and not from the clock, so a larger minutesAgo
        // is an older entry and the order of rows does not depend on when the test runs. Fractions
        // work: 0.5 lies 30 seconds before noon.
        m_bench->journal.append({.date = RewardViewingBench::noon.addingSeconds(-60 * minutesAgo),
                                 .actor = u"小明"_qs,
                                 .profile = child(),
                                 .action = u"观看视频"_qs,
                                 .module = ActivityModule::videoWatching,
                                 .video = VideoWatch{title, source, seconds},
                                 .videoDestination = destination});
    }
    void webWatch(const VideoEntry &site, const QString &page, double minutesAgo, qint64 seconds = 30)
    {
        // The title is the site's name followed by the page, so page "4" of 动画乐园 is journaled as
        // "动画乐园4"; tests look for these joined titles.
        journalWatch(site.name + page, VideoWatch::Source::website, seconds,
                     VideoWatch::Destination::website(site.id, site.url + page), minutesAgo);
    }
    /// The sites the rules in the child's database allow, as the learning window reads them.
    void allowSites(const QList<VideoEntry> &sites)
    {
        // Works on a copy of the bench's rules and replaces the whole site list, so allowSites({})
        // withdraws every site. The trainer has to refresh after the store was written, as the
        // models take the allowed sites from the trainer.
        RewardRules rules = m_bench->rules;
        rules.videoSites = sites;
        m_bench->storeRules(rules);
        m_trainer->refreshRewards();
        // A failure here leaves only this helper: the test is marked as failed, but its remaining
        // lines still run.
        QCOMPARE(m_trainer->rules().allowedSites(), sites);
    }
    static QStringList idsOf(const QList<LibraryVideo> &videos)
    {
        QStringList ids;
        for (const LibraryVideo &video : videos)
            ids << uuidText(video.id);
        return ids;
    }
    /// What the reward player does after each journaled watch.
    void raiseRevision() { m_bench->journal.setVideoRevision(m_bench->journal.videoRevision() + 1); }

    // A loader that has been through one reading of the child's watches, good or failed:
    // loadFinished comes in both cases, so callers look at loaded() and error() to tell them
    // apart. After ten seconds without an answer the loader is returned as it is, and the caller's
    // own checks fail.
    std::unique_ptr<VideoActivityLoader> readActivity()
    {
        auto loader = std::make_unique<VideoActivityLoader>(m_bench->journal);
        // Listens before the profile is set, as setting it starts the reading; a signal sent
        // before the spy exists would be lost.
        QSignalSpy finished(loader.get(), &VideoActivityLoader::loadFinished);
        loader->setProfileID(uuidText(child()));
        if (!QTest::qWaitFor([&] { return !finished.isEmpty(); }, 10000))
            qWarning("the journal reading did not end");
        return loader;
    }
    /// Moves the journal away, so that readings fail, or back.
    bool moveJournal(bool away)
    {
        // Made at the first move and kept between calls, so that the object which moved the file
        // away is also the one that brings it back.
        if (!m_journalAside)
            m_journalAside = std::make_unique<JournalAside>(m_bench->journal.openLog().file());
        return away ? m_journalAside->away() : m_journalAside->back();
    }
    // Empty in tests that never move the journal. It is made from the path of the bench's journal
    // file, and cleanup() drops it before the bench.
    std::unique_ptr<JournalAside> m_journalAside;

private slots:
    // The bench comes first because the library, the store and the journal all belong to it; the
    // trainer is built on top and opened before its first refresh.
    void init()
    {
        m_bench = std::make_unique<RewardViewingBench>(3600);
        MacVideoLibrary::setShared(&m_bench->library);
        RewardViewingBench *bench = m_bench.get();
        // The bench owns the store, so the shared pointer gets a deleter that does nothing; with
        // the default one the trainer would delete an object that is not its own. The lambda takes
        // the bare bench pointer, which is good only while m_bench lives.
        m_trainer = std::make_unique<Trainer>(
            [bench] { return std::shared_ptr<TrainingStore>(&bench->store(), [](TrainingStore *) {}); },
            [] { return true; });
        m_trainer->openStore();
        m_trainer->refreshRewards();
    }
    // Takes down in the reverse order of use: the trainer goes while its store still exists, and
    // the shared library is unset before the bench that holds it is destroyed. Otherwise the
    // shared pointer would dangle until the next init().
    void cleanup()
    {
        m_journalAside.reset();
        m_trainer.reset();
        MacVideoLibrary::setShared(nullptr);
        m_bench.reset();
    }

    void theLoaderReadsTheChildsWatchesAgainAfterEachJournaledWatch()
    {
        const VideoEntry site = benchSite();
        webWatch(site, u"a"_qs, 10);
        // Journaled through the helper and so under the child's own profile, whatever its title
        // suggests. Together with the web watch it makes the two records expected below.
        journalWatch(u"别人的"_qs, VideoWatch::Source::reward, 30, std::nullopt, 5);
        // Has the same action, module and kind of watch as the entries above but another profile,
        // so the profile is what must keep it out of the reading.
        m_bench->journal.append({.date = RewardViewingBench::noon, .actor = u"小红"_qs, .profile = QUuid::createUuid(),
                                 .action = u"观看视频"_qs, .module = ActivityModule::videoWatching,
                                 .video = VideoWatch{u"小红的"_qs, VideoWatch::Source::reward, 30}});
        VideoActivityLoader loader(m_bench->journal);
        // Building the loader reads nothing yet; setting the profile does.
        QVERIFY(!loader.loaded());
        QSignalSpy finished(&loader, &VideoActivityLoader::loadFinished);
        loader.setProfileID(uuidText(child()));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QVERIFY(loader.loaded());
        QCOMPARE(loader.records()->size(), 2);   // the other child's watch is not read
        QVERIFY(loader.error().isEmpty());

        // The loader is not touched from here on. The raised revision alone must bring the second
        // reading, which then finds the new entry: 2 records become 3.
        webWatch(site, u"b"_qs, 1);
        raiseRevision();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 10000);
        QCOMPARE(loader.records()->size(), 3);
        // The three watches lie 10, 5 and 1 minutes before noon, so "b" leads.
        QCOMPARE(loader.records()->first().video()->title, site.name + u"b"_qs);   // newest first
    }

    void aFailedReadingKeepsTheEntriesAndShowsTheFailureUntilTheNextGoodOne()
    {
        webWatch(benchSite(), u"a"_qs, 10);
        {
            // A first failure: no entries, only the failure line.
            QVERIFY(moveJournal(true));
            // This loader lives only in the inner block. The one made after it starts afresh, so
            // the two halves test a failure with nothing read before and a failure after a good
            // reading.
            auto loader = readActivity();
            QVERIFY(!loader->loaded());
            QVERIFY2(loader->error().startsWith(u"观看历史读取失败："_qs), qPrintable(loader->error()));
            // Something must follow the fixed opening words, so that the line also gives a reason.
            QVERIFY(loader->error().size() > u"观看历史读取失败："_qs.size());
            QVERIFY(moveJournal(false));
        }
        auto loader = readActivity();
        QCOMPARE(loader->records()->size(), 1);
        // Both spies are made after the first reading ended, so their counts start at zero:
        // finished reaches 1 with the failure and 2 with the recovery.
        QSignalSpy finished(loader.get(), &VideoActivityLoader::loadFinished);
        QSignalSpy records(loader.get(), &VideoActivityLoader::recordsChanged);
        QVERIFY(moveJournal(true));
        raiseRevision();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QVERIFY(loader->error().startsWith(u"观看历史读取失败："_qs));
        QCOMPARE(loader->records()->size(), 1);
        // A failed reading must not announce new records, as the entries are still the old ones
        // and the rows have no cause to be rebuilt.
        QCOMPARE(records.size(), 0);

        QVERIFY(moveJournal(false));
        raiseRevision();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 10000);
        QVERIFY(loader->error().isEmpty());
        QCOMPARE(loader->records()->size(), 1);
    }

    void aReadingOvertakenByAnotherChildChangesNothing()
    {
        webWatch(benchSite(), u"a"_qs, 10);
        // Every worker of the pool is held, so that both readings wait until both were asked for.
        QThreadPool &pool = *QThreadPool::globalInstance();
        // The blocking tasks hold a reference to this semaphore, so it has to outlive them;
        // waitForDone() below sees to that.
        QSemaphore release;
        // One blocking task for each thread the pool may run. With a single thread left free the
        // first reading could end before the second was asked for, and nothing would be overtaken.
        const int workers = pool.maxThreadCount();
        for (int worker = 0; worker < workers; ++worker)
            pool.start([&release] { release.acquire(); });
        VideoActivityLoader loader(m_bench->journal);
        QSignalSpy finished(&loader, &VideoActivityLoader::loadFinished);
        loader.setProfileID(uuidText(child()));
        // A random child without any watches. Its answer is empty, while the first child's would
        // bring one record, so the two cannot be mistaken for each other.
        loader.setProfileID(uuidText(QUuid::createUuid()));
        // One permit for each blocking task; with fewer, a task would wait forever and
        // waitForDone() would not return.
        release.release(workers);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        // The first signal does not prove that no second one follows. Waiting for the whole pool
        // and then delivering the queued events gives a late answer every chance to arrive before
        // the count is checked again.
        pool.waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(finished.size(), 1);   // the first child's answer was dropped
        QVERIFY(loader.loaded());
        QVERIFY(loader.records()->isEmpty());
    }

    void historyShowsBookmarkRowsBeforeTheJournalAndTheEmptyStateOnlyOnceRead()
    {
        const LibraryVideo bear = historyVaultVideo(u"熊"_qs);
        const LibraryVideo fox = historyVaultVideo(u"狐狸"_qs);
        library().list = {bear, fox};
        // Both videos have a bookmark, but the fox's is at 0 s and unfinished. That counts as not
        // started, so only the bear gets a row.
        library().marks[child()] = {{bear.id, VideoBookmark{75, false, RewardViewingBench::noon}},
                                    {fox.id, VideoBookmark{0, false, RewardViewingBench::noon}}};
        VideoActivityLoader loader(m_bench->journal);
        ChildVideoHistoryModel history;
        // Checks the model's indexes, row counts and change signals throughout the test and
        // reports a breach as a test failure. It is made before the model is filled, so that the
        // first inserts are watched too.
        QAbstractItemModelTester tester(&history, QAbstractItemModelTester::FailureReportingMode::QtTest);
        history.setVideoIDs(idsOf(library().list));
        // The loader has no profile yet and so has read nothing: the row checked below can come
        // only from the bookmark.
        history.setActivity(&loader);
        history.setProfileID(uuidText(child()));
        QCOMPARE(modelColumn(history, "title"), QStringList{u"熊"_qs});   // a bookmark at 0 s is no row
        QVERIFY(!history.empty());

        // Only the fake's content changes here. The row must be gone once the reading has ended,
        // and with no entries in the journal either, the history may then call itself empty.
        library().marks.remove(child());
        QSignalSpy finished(&loader, &VideoActivityLoader::loadFinished);
        loader.setProfileID(uuidText(child()));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(history.rowCount(), 0);
        QVERIFY(history.empty());
    }

    void libraryRowsShowTheBookmarksProgress_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<QString>("progress");
        // 75 s is 1 minute and 15 seconds. Past the hour the minutes get two digits: 3725 s is
        // 3600 + 120 + 5, shown as 1:02:05.
        QTest::newRow("75 s") << 75.0 << false << u"已看 1:15"_qs;
        QTest::newRow("finished") << 30.0 << true << u"已看完"_qs;
        // The finished flag outweighs the position: a bookmark at 0 s still gives a line when
        // finished, unlike an unfinished one at 0 s.
        QTest::newRow("finished at 0 s") << 0.0 << true << u"已看完"_qs;
        QTest::newRow("an hour in") << 3725.0 << false << u"已看 1:02:05"_qs;
        // The negative number is a mark for the test itself, which then stores no bookmark at all.
        QTest::newRow("no bookmark") << -1.0 << false << QString();
    }

    void libraryRowsShowTheBookmarksProgress()
    {
        QFETCH(double, seconds);
        QFETCH(bool, finished);
        QFETCH(QString, progress);
        const LibraryVideo bear = historyVaultVideo(u"熊"_qs);
        library().list = {bear};
        if (seconds >= 0)
            library().marks[child()] = {{bear.id, VideoBookmark{seconds, finished, std::nullopt}}};
        // The journal entry gives the video a row even when it has no bookmark. When it has one,
        // bookmark and entry speak of the same video and must share a single row, which is why the
        // count below is 1 in every case.
        journalWatch(bear.name, VideoWatch::Source::reward, 40, VideoWatch::Destination::library(bear.id), 3);
        auto loader = readActivity();
        ChildVideoHistoryModel history;
        QAbstractItemModelTester tester(&history, QAbstractItemModelTester::FailureReportingMode::QtTest);
        history.setProfileID(uuidText(child()));
        history.setVideoIDs(idsOf(library().list));
        history.setActivity(loader.get());
        QCOMPARE(history.rowCount(), 1);
        QCOMPARE(modelValue(history, 0, "sourceText").toString(), u"奖励视频"_qs);
        QCOMPARE(modelValue(history, 0, "progressText").toString(), progress);
        QVERIFY(!modelValue(history, 0, "timeText").toString().isEmpty());
    }

    void aRowOpensOnlyWhatIsStillOffered()
    {
        VideoEntry site = historySite(u"动画乐园"_qs, u"video.example"_qs);
        // Narrows the site to its "kids" path: on the same host, /kids/1 is still offered and
        // /adults/1 is not.
        site.pathPrefix = u"kids"_qs;
        const VideoEntry removed = historySite(u"旧网站"_qs, u"old.example"_qs);
        const LibraryVideo bear = historyVaultVideo(u"熊"_qs);
        // The other video is in the library but not among the ids given to the model, so it gets
        // no row. It also puts the bear second, so that taking the first video by position would
        // open the wrong one.
        library().list = {historyVaultVideo(u"别的"_qs), bear};
        allowSites({site});
        // The five watches are 1 to 5 minutes old, which fixes the rows: 0 is the page within the
        // site's path, 1 the one outside it, 2 the removed site, 3 the watch without a page and 4
        // the bear.
        journalWatch(u"在范围内"_qs, VideoWatch::Source::website, 30,
                     VideoWatch::Destination::website(site.id, u"https://video.example/kids/1"_qs), 1);
        journalWatch(u"超出范围"_qs, VideoWatch::Source::website, 30,
                     VideoWatch::Destination::website(site.id, u"https://video.example/adults/1"_qs), 2);
        journalWatch(u"网站已移除"_qs, VideoWatch::Source::website, 30,
                     VideoWatch::Destination::website(removed.id, u"https://old.example/1"_qs), 3);
        journalWatch(u"没有页面"_qs, VideoWatch::Source::website, 30, std::nullopt, 4);
        journalWatch(bear.name, VideoWatch::Source::reward, 30, VideoWatch::Destination::library(bear.id), 5);
        auto loader = readActivity();
        ChildVideoHistoryModel history;
        QAbstractItemModelTester tester(&history, QAbstractItemModelTester::FailureReportingMode::QtTest);
        history.setProfileID(uuidText(child()));
        history.setVideoIDs({uuidText(bear.id)});
        history.setTrainer(m_trainer.get());
        history.setActivity(loader.get());
        history.setCanWatchRewards(true);
        QCOMPARE(modelColumn(history, "title"), (QStringList{u"在范围内"_qs, u"超出范围"_qs, u"网站已移除"_qs, u"没有页面"_qs, u"熊"_qs}));
        // hasSelection tells whether the row's target is still offered; openable asks for the
        // matching watch flag as well. Rewards are allowed here, so the two columns agree.
        QCOMPARE(modelColumn(history, "hasSelection"), (QStringList{"true", "false", "false", "false", "true"}));
        QCOMPARE(modelColumn(history, "openable"), (QStringList{"true", "false", "false", "false", "true"}));
        // Only a library row of the open library shows a cover; every other row a globe.
        QCOMPARE(modelColumn(history, "showsCover"), (QStringList{"false", "false", "false", "false", "true"}));

        // The selection leaves the model packed in a QVariant, as QML receives it, and is unpacked
        // here to see that it carries the whole site entry and the watched page.
        const std::optional<RewardSelection> page = selectionFromValue(history.selection(0));
        QVERIFY(page && page->site());
        QCOMPARE(page->site()->entry, site);
        QCOMPARE(page->site()->startPage, QUrl(u"https://video.example/kids/1"_qs));
        const std::optional<RewardSelection> video = selectionFromValue(history.selection(4));
        QVERIFY(video && video->video());
        QCOMPARE(video->video()->id, bear.id);
        // A row without a target gives an invalid value, not a selection of the whole site.
        QVERIFY(!history.selection(1).isValid());

        // A video no longer listed loses its row although its journal entry remains, while web
        // rows stay visible and merely cannot be opened.
        history.setVideoIDs({});   // the video left the child's list
        QCOMPARE(modelColumn(history, "title"), (QStringList{u"在范围内"_qs, u"超出范围"_qs, u"网站已移除"_qs, u"没有页面"_qs}));
        history.setVideoIDs({uuidText(bear.id)});
        allowSites({});   // the site is no longer allowed
        // Nothing was set on the history here: withdrawing the sites through the trainer has to
        // reach it. Row 0 loses its selection, and the bear keeps its own, since library videos do
        // not depend on the site rules.
        QCOMPARE(modelColumn(history, "hasSelection"), (QStringList{"false", "false", "false", "false", "true"}));
        m_bench->library.open = false;   // no library: no videos to open, only journal rows
        history.setVideoIDs({});
        QCOMPARE(modelColumn(history, "title"), (QStringList{u"在范围内"_qs, u"超出范围"_qs, u"网站已移除"_qs, u"没有页面"_qs}));
    }

    void aRowIsEnabledByTheFlagOfItsKind_data()
    {
        QTest::addColumn<bool>("canWatchRewards");
        QTest::addColumn<bool>("canWatchFree");
        QTest::addColumn<QStringList>("openable");   // free video, reward video, web page
        // The web page goes with the rewards flag, as the reward video does; the free video
        // follows canWatchFree alone.
        QTest::newRow("both") << true << true << QStringList{"true", "true", "true"};
        QTest::newRow("free only") << false << true << QStringList{"true", "false", "false"};
        QTest::newRow("rewards only") << true << false << QStringList{"false", "true", "true"};
        QTest::newRow("neither") << false << false << QStringList{"false", "false", "false"};
    }

    void aRowIsEnabledByTheFlagOfItsKind()
    {
        QFETCH(bool, canWatchRewards);
        QFETCH(bool, canWatchFree);
        QFETCH(QStringList, openable);
        const LibraryVideo free = historyVaultVideo(u"家庭视频"_qs, true);
        const LibraryVideo reward = historyVaultVideo(u"奖励片"_qs);
        const VideoEntry site = benchSite();
        library().list = {free, reward};
        // The ages of 1, 2 and 3 minutes put the rows in the order of the expected lists: free
        // video, reward video, web page.
        journalWatch(free.name, VideoWatch::Source::free, 30, VideoWatch::Destination::library(free.id), 1);
        journalWatch(reward.name, VideoWatch::Source::reward, 30, VideoWatch::Destination::library(reward.id), 2);
        webWatch(site, u"p"_qs, 3);
        auto loader = readActivity();
        ChildVideoHistoryModel history;
        QAbstractItemModelTester tester(&history, QAbstractItemModelTester::FailureReportingMode::QtTest);
        history.setProfileID(uuidText(child()));
        history.setVideoIDs(idsOf({free, reward}));
        history.setTrainer(m_trainer.get());
        history.setActivity(loader.get());
        // Made after the rows are in place, so it counts only what the two flags cause.
        QSignalSpy changes(&history, &QAbstractItemModel::dataChanged);
        history.setCanWatchRewards(canWatchRewards);
        history.setCanWatchFree(canWatchFree);
        QCOMPARE(modelColumn(history, "sourceText"), (QStringList{u"免费视频"_qs, u"奖励视频"_qs, u"视频网站"_qs}));
        QCOMPARE(modelColumn(history, "openable"), openable);
        // Both flags start as false, so a flag announces a change just when it is set to true.
        // "free only" gives 0 + 1 = 1 signal, "both" gives 2 and "neither" gives none.
        QCOMPARE(changes.size(), int(canWatchRewards) + int(canWatchFree));
    }

    void theSiteListShowsEachSitesThreeNewestPagesOnce()
    {
        const VideoEntry cartoons = historySite(u"动画乐园"_qs, u"video.example"_qs);
        const VideoEntry science = historySite(u"科学馆"_qs, u"science.example"_qs);
        // Page n is 10 - n minutes old: page 1 was watched 9 minutes before noon and page 5 only 5
        // minutes before.
        for (int page = 1; page <= 5; ++page)
            webWatch(cartoons, QString::number(page), 10 - page);   // page 5 is the newest
        webWatch(cartoons, u"4"_qs, 0.5);                        // page 4 watched again, last
        allowSites({cartoons, science});
        WebsiteListModel sites;
        QAbstractItemModelTester tester(&sites, QAbstractItemModelTester::FailureReportingMode::QtTest);
        sites.setTrainer(m_trainer.get());
        // Without a profile the loader stays unread, which holds the list in its reading state
        // until the profile is set further down.
        VideoActivityLoader loader(m_bench->journal);
        sites.setActivity(&loader);
        QCOMPARE(modelColumn(sites, "name"), (QStringList{u"动画乐园"_qs, u"科学馆"_qs}));
        QCOMPARE(modelColumn(sites, "host"), (QStringList{u"video.example"_qs, u"science.example"_qs}));
        // While the entries are being read: no pages and no "nothing to continue" line.
        QCOMPARE(modelValue(sites, 0, "recentPages").toList().size(), 0);
        QCOMPARE(modelColumn(sites, "noRecentPages"), (QStringList{"false", "false"}));

        QSignalSpy finished(&loader, &VideoActivityLoader::loadFinished);
        loader.setProfileID(uuidText(child()));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QStringList pages;
        for (const QVariant &page : modelValue(sites, 0, "recentPages").toList())
            pages << page.toMap().value(u"url"_qs).toString();
        // Newest first, the watches are 4 (0.5 min), 5 (5), 4 again (6), 3 (7), 2 (8) and 1 (9).
        // The second 4 is skipped as a repeat, and the list stops at three pages: 4, 5, 3.
        QCOMPARE(pages, (QStringList{u"https://video.example/4"_qs, u"https://video.example/5"_qs, u"https://video.example/3"_qs}));
        QCOMPARE(modelValue(sites, 0, "recentPages").toList().first().toMap().value(u"title"_qs).toString(),
                 u"动画乐园4"_qs);
        // Now that the entries are read, the second site is known to have no pages and may say so.
        QCOMPARE(modelColumn(sites, "noRecentPages"), (QStringList{"false", "true"}));

        // A site's own selection has no start page; that is how it differs from the selection of a
        // recent page below.
        const std::optional<RewardSelection> whole = selectionFromValue(sites.selection(1));
        QVERIFY(whole && whole->site());
        QCOMPARE(whole->site()->entry, science);
        QVERIFY(!whole->site()->startPage);
        const std::optional<RewardSelection> page = selectionFromValue(sites.pageSelection(0, u"https://video.example/5"_qs));
        QCOMPARE(page->site()->startPage, QUrl(u"https://video.example/5"_qs));

        QSignalSpy changes(&sites, &WebsiteListModel::sitesChanged);
        allowSites({});
        QVERIFY(sites.empty());
        // Both sites go at once, and this must be announced once, not once for each site.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(sites.rowCount(), 0);
    }

    void aRecentPageShowsItsSavedPoint_data()
    {
        QTest::addColumn<double>("seconds");   // -1: nothing saved
        QTest::addColumn<bool>("finished");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing saved") << -1.0 << false << QString();
        // A point saved at 0 s is shown, unlike in the history, where an unfinished bookmark at 0
        // s makes no row.
        QTest::newRow("at the start") << 0.0 << false << u"上次看到 0:00"_qs;
        QTest::newRow("part way") << 75.0 << false << u"上次看到 1:15"_qs;
        QTest::newRow("finished") << 75.0 << true << u"已看完"_qs;
    }

    void aRecentPageShowsItsSavedPoint()
    {
        QFETCH(double, seconds);
        QFETCH(bool, finished);
        QFETCH(QString, text);
        const QString page = u"https://video.example/cartoon?id=7"_qs;
        if (seconds >= 0) {
            // Built from the site's id and the page's address, the same two things the position
            // object is given below; if the two keys differed, nothing would be found.
            const QString key = WebsiteVideoPosition::storageKey(benchSite().id, QUrl(page));
            m_bench->store().write([&](Database &database) {
                WebsiteVideoPosition::write({seconds, 600, finished}, key, database);
            });
        }
        RecentWebsitePosition position(*m_bench->player);
        position.setEntry(uuidText(benchSite().id));
        position.setPage(page);
        // Site and page are set, but the store is reached through the trainer. So even a saved
        // point is unknown until setTrainer(), which then has to read it without a further call.
        QVERIFY(!position.known());   // no training database yet
        position.setTrainer(m_trainer.get());
        QCOMPARE(position.known(), seconds >= 0);
        QCOMPARE(position.text(), text);
    }

    void aRecentPageKeepsItsPointWhileTheVideoShowsAndReadsItOnTheWayBack()
    {
        const QString page = u"https://video.example/cartoon"_qs;
        const QString key = WebsiteVideoPosition::storageKey(benchSite().id, QUrl(page));
        // Writes to the same key each time, so a later call replaces the earlier point, and does
        // so behind the position object's back.
        auto save = [&](double seconds) {
            m_bench->store().write([&](Database &database) { WebsiteVideoPosition::write({seconds, 600, false}, key, database); });
        };
        save(10);
        RecentWebsitePosition position(*m_bench->player);
        position.setTrainer(m_trainer.get());
        position.setEntry(uuidText(benchSite().id));
        position.setPage(page);
        QCOMPARE(position.text(), u"上次看到 0:10"_qs);

        save(95);   // as the web player does while the child watches
        // Starting the watch moves the player to its video tab, which is checked next because
        // holding the old text depends on it.
        m_bench->watch(RewardSelection::website(benchSite(), QUrl(page)));
        QCOMPARE(m_bench->player->tab(), RewardPlayer::Tab::video);
        // The store already holds 95 s, but the text must not move while the video tab is up.
        QCOMPARE(position.text(), u"上次看到 0:10"_qs);
        // The return to the catalogue is what brings the new reading: 95 s is 1:35.
        m_bench->player->switchTab(RewardPlayer::Tab::catalog);
        QCOMPARE(position.text(), u"上次看到 1:35"_qs);
    }

    void aSiteTileShowsTheFetchedIconAndClearsItForAnotherAddress()
    {
        QTemporaryDir icons;
        WebsiteIconCache cache(icons.path());
        QVERIFY(QDir().mkpath(icons.path()));
        // The cache looks for an icon under the site's host name plus ".png". With the file laid
        // there beforehand, the first address is answered from the folder and needs no network.
        QFile good(icons.filePath(u"icons.example.png"_qs));
        QVERIFY(good.open(QIODevice::WriteOnly));
        good.write(pngPicture(QColor(20, 160, 90), 32, 32));
        good.close();

        WebsiteIconLoader tile(cache);
        // Counts one signal for each address set, also when the fetch fails or is not attempted,
        // so the expected count goes 1, 2, 3.
        QSignalSpy fetched(&tile, &WebsiteIconLoader::fetchFinished);
        tile.setUrl(u"https://icons.example/watch"_qs);
        QTRY_COMPARE(fetched.size(), 1);
        QVERIFY(tile.source().startsWith(u"data:image/png;base64,"_qs));
        QImage shown;
        // The part after the comma is the base64 text of the picture. Decoding it shows that the
        // whole image arrived and not just the right opening words.
        QVERIFY(shown.loadFromData(QByteArray::fromBase64(tile.source().section(u',', 1).toLatin1())));
        QCOMPARE(shown.size(), QSize(32, 32));

        // A site that cannot be reached (a closed port on this computer) keeps the globe, and
        // the old icon is gone the moment the address changes.
        tile.setUrl(u"https://127.0.0.1:9/"_qs);
        // Looked at before any event is handled, so this sees the clearing done by setUrl() itself
        // and not the outcome of the fetch.
        QVERIFY(tile.source().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(fetched.size(), 2, 20000);
        QVERIFY(tile.source().isEmpty());

        // The host is the one whose icon lies in the cache, so an empty source shows that the
        // scheme is checked before a stored icon is used.
        tile.setUrl(u"http://icons.example/"_qs);   // not HTTPS: nothing is fetched
        QTRY_COMPARE(fetched.size(), 3);
        QVERIFY(tile.source().isEmpty());
    }

    void theBannerLine_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("line");
        QTest::newRow("nothing left") << qint64(0) << QString() << false << u"还没有可用观看时长"_qs;
        // An overdrawn account reads like an empty one; the negative amount never reaches the
        // child.
        QTest::newRow("overdrawn") << qint64(-30) << QString() << false << u"还没有可用观看时长"_qs;
        // A blocking reason wins over remaining time: 600 s are left, yet viewing is closed and
        // the line is the reason itself.
        QTest::newRow("paused with time left") << qint64(600) << u"家长暂停了观看"_qs << false << u"家长暂停了观看"_qs;
        // Parts that are zero are left out: 3600 s is just 1小时, while 3725 s is 3600 + 2 × 60 + 5
        // and shows all three.
        QTest::newRow("one hour") << qint64(3600) << QString() << true << u"当前可看 1小时"_qs;
        QTest::newRow("hours, minutes, seconds") << qint64(3725) << QString() << true << u"当前可看 1小时2分钟5秒"_qs;
        QTest::newRow("seconds") << qint64(45) << QString() << true << u"当前可看 45秒"_qs;
    }

    void theBannerLine()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, reason);
        QFETCH(bool, open);
        QFETCH(QString, line);
        // Open needs both time above zero and an empty reason. The flag and the line are worked
        // out from the same two values and must agree, or the banner would contradict what can be
        // opened.
        QCOMPARE(RewardTimeStatus::isOpen(seconds, reason), open);
        QCOMPARE(RewardTimeStatus::line(seconds, reason), line);
    }
};

// The class with Q_OBJECT is declared in this .cpp file, so its generated meta-object code has to
// be included after it; a build without that include fails at linking.
KIVORA_REGISTER_TEST(WatchActivityModelsTest)
#include "WatchActivityModelsTest.moc"
