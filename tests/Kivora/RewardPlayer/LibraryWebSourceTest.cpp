// The media file a library web player finds on its page reaches the video cache only from
// the tab the child watches, while viewing runs and the video is still allowed.
#include "Kivora/RewardPlayer/RewardPlayer.h"
#include "tests/Kivora/RewardPlayer/RewardViewingBench.h"
#include "tests/support/StandardMetaTypes.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;

namespace {

// Each call draws a new id, so two videos differ even with equal names.
LibraryVideo webLibraryVideo(const QString &name, const QString &page)
{
    return LibraryVideo::make(QUuid::createUuid(), name, {}, LibraryWebPage::make(QUrl(page)), 300, true);
}

/// What happens between the start of viewing and the page's report; answers the player
/// that reports.
using BeforeReport = std::function<test::FakeMedia *(test::RewardViewingBench &, test::FakeMedia *watched)>;

} // namespace

// Lets the data table carry the function as a column. The macro specialises a Qt template, so it
// stands outside the unnamed namespace.
Q_DECLARE_METATYPE(BeforeReport)

class LibraryWebSourceTest : public QObject {
    Q_OBJECT

private slots:
    // The first row is the undisturbed case; each later row breaks one condition, and its report
    // must leave no trace in the cache.
    void theFoundMediaFileReachesTheCacheOnlyWhileWatched_data()
    {
        QTest::addColumn<BeforeReport>("before");
        QTest::addColumn<bool>("noted");
        QTest::newRow("the video the child watches")
            << BeforeReport([](test::RewardViewingBench &, test::FakeMedia *watched) { return watched; }) << true;
        QTest::newRow("the catalogue is shown")
            << BeforeReport([](test::RewardViewingBench &bench, test::FakeMedia *watched) {
                   bench.player->switchTab(RewardPlayer::Tab::catalog);
                   return watched;
               })
            << false;
        QTest::newRow("a rest that keeps the tab")
            << BeforeReport([](test::RewardViewingBench &bench, test::FakeMedia *watched) {
                   // The rest keeps the tab, so the player still exists and can report; it is the
                   // pause that must stop the note.
                   bench.player->pause(QStringLiteral("休息一下"), true);
                   return watched;
               })
            << false;
        QTest::newRow("the cache no longer allows the video")
            << BeforeReport([](test::RewardViewingBench &bench, test::FakeMedia *watched) {
                   // The first video of the list is the watched one, as the test fills the list
                   // with `watched` before `other`.
                   bench.library.videoCache.blocked.insert(bench.library.content->list.first().id);
                   return watched;
               })
            << false;
        QTest::newRow("the video left the library")
            << BeforeReport([](test::RewardViewingBench &bench, test::FakeMedia *watched) {
                   // The video goes from the library while its player lives on, so the report
                   // comes from a tab whose video can no longer be found there.
                   bench.library.content->list.removeFirst();
                   return watched;
               })
            << false;
        QTest::newRow("a tab in the background")
            << BeforeReport([](test::RewardViewingBench &bench, test::FakeMedia *watched) {
                   // Watching the last video moves the first one's tab to the background. The row
                   // answers the earlier player, not `bench.lastMedia`, which may by now be the
                   // new one.
                   bench.player->startWatching(bench.child,
                                               RewardSelection::library(bench.library.content->list.last()),
                                               &bench.store());
                   // `QTRY_VERIFY` returns without a value when it fails, which would not compile
                   // in a lambda that answers a pointer; the inner lambda returns nothing. The
                   // wait lets the check of the second video finish before the report is sent.
                   [&] { QTRY_VERIFY(!bench.player->checking()); }();
                   return watched;
               })
            << false;
    }

    void theFoundMediaFileReachesTheCacheOnlyWhileWatched()
    {
        QFETCH(BeforeReport, before);
        QFETCH(bool, noted);
        test::RewardViewingBench bench(3600);
        bench.library.cacheOpen = true;
        const LibraryVideo watched = webLibraryVideo(QStringLiteral("森林探险"), QStringLiteral("https://video.example/forest"));
        const LibraryVideo other = webLibraryVideo(QStringLiteral("海底世界"), QStringLiteral("https://video.example/sea"));
        bench.library.content->list = {watched, other};
        bench.watch(RewardSelection::library(watched));
        QVERIFY2(!bench.player->resting(), qPrintable(bench.player->message()));
        // Makes sure the web page is playing and not a cached copy, whose reports are dropped for
        // another reason, as the next test shows.
        QVERIFY(!bench.lastMedia->movie);

        test::FakeMedia *reporting = before(bench, bench.lastMedia);
        reporting->owner.sourceFound(QUrl(QStringLiteral("https://cdn.example/forest.mp4")), 300);
        // Comparing the whole list also catches a second note of the same file. The expected entry
        // starts with the library's name for the video, then the reported address and length.
        QCOMPARE(bench.library.videoCache.mediaSources,
                 noted ? QStringList{QStringLiteral("森林探险 https://cdn.example/forest.mp4 300")} : QStringList{});
    }

    void aCachedCopyPlayingReportsNoMediaFile()
    {
        test::RewardViewingBench bench(0);
        const QUuid family = QUuid::createUuid();
        // The child and the video get the same family, which makes the video a free one; the bench
        // can therefore start with 0 reward time.
        bench.child.family = family;
        LibraryVideo video = webLibraryVideo(QStringLiteral("森林探险"), QStringLiteral("https://video.example/forest"));
        video.sharedFamily = family;
        bench.library.cacheOpen = true;
        // The entry is keyed by the video's id and must be there before watching starts, as that
        // is when the copy is chosen over the page.
        bench.library.videoCache.playable.insert(video.id, VaultInput{});
        bench.library.content->list = {video};
        bench.watch(RewardSelection::library(video));
        QVERIFY2(!bench.player->resting(), qPrintable(bench.player->message()));
        QVERIFY(bench.lastMedia->movie);
        bench.lastMedia->owner.sourceFound(QUrl(QStringLiteral("https://cdn.example/forest.mp4")), 300);
        QCOMPARE(bench.library.videoCache.mediaSources, QStringList{});
    }
};

KIVORA_REGISTER_TEST(LibraryWebSourceTest)
#include "LibraryWebSourceTest.moc"
