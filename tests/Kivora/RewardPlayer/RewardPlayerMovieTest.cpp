// The file movies of library tabs as the controller handles them: the end, read failures,
// the fall-back from a damaged cached copy to the web page, replaying, and movie full screen.
#include "Kivora/RewardPlayer/RewardPlayer.h"
#include "tests/Kivora/RewardPlayer/RewardViewingBench.h"
#include "tests/support/StandardMetaTypes.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace kivora;

namespace {

// The media is a vault file, so there is no web page to fall back to when reading fails.
LibraryVideo vaultVideo(const QString &name)
{
    return LibraryVideo::make(QUuid::createUuid(), name, {}, VaultMedia{QUuid::createUuid(), 1000}, 120, true);
}

/// A family-shared web video, played from the cache's copy while that copy is usable.
LibraryVideo sharedWebVideo(test::RewardViewingBench &bench)
{
    // Changes the bench as well as making the video: the child joins the family and the cache gets
    // an entry. Call it before `watch`, and put the video into the library's list yourself.
    const QUuid family = QUuid::createUuid();
    bench.child.family = family;
    LibraryVideo video = LibraryVideo::make(QUuid::createUuid(), QStringLiteral("森林探险"), {},
                                            LibraryWebPage::make(QUrl(QStringLiteral("https://video.example/forest"))),
                                            300, true);
    video.sharedFamily = family;
    bench.library.cacheOpen = true;
    bench.library.videoCache.playable.insert(video.id, VaultInput{});
    // This entry id is what the open tab carries as `cacheID` and what ends up in `damaged` after
    // a read failure.
    bench.library.videoCache.cacheEntries.insert(video.id, QUuid::createUuid());
    return video;
}

} // namespace

// The tests share one pattern: put videos into the bench's library, watch one, then call the fake
// media's `owner` callbacks as a real player would. Effects are awaited with `QTRY_` checks
// because the controller may act on a callback later, from the event loop.
class RewardPlayerMovieTest : public QObject {
    Q_OBJECT

private slots:
    void theEndOfAMovieKeepsItsPausedTabForReplaying()
    {
        test::RewardViewingBench bench(3600);
        const LibraryVideo video = vaultVideo(QStringLiteral("小猫钓鱼"));
        bench.library.content->list = {video};
        bench.watch(RewardSelection::library(video));
        QVERIFY2(!bench.player->resting(), qPrintable(bench.player->message()));
        test::FakeMedia *movie = bench.lastMedia;
        // Created after watching began, so the signals of opening the tab don't count.
        QSignalSpy views(bench.player.get(), &RewardPlayer::viewChanged);

        // Set before the callback, so that the fake already answers as ended while the end is
        // being handled.
        movie->hasEnded = true;
        movie->owner.finished();
        QTRY_VERIFY(bench.player->resting());
        QCOMPARE(bench.player->message(), QStringLiteral("已看完"));
        QVERIFY(bench.player->reachedEnd());
        QVERIFY(bench.player->libraryTabs().contains(video.id));
        QVERIFY(movie->suspended);
        QVERIFY(!views.isEmpty());

        bench.player->resume();
        QTRY_VERIFY(!bench.player->resting());
        // One replay with still one media made shows that the kept movie was started again; a
        // rebuilt tab would have raised `mediaMade` to 2.
        QCOMPARE(movie->replays, 1);
        QVERIFY(!bench.player->reachedEnd());
        QCOMPARE(bench.mediaMade, 1);
    }

    void aReadFailureOfAVaultFileClosesItsTab()
    {
        test::RewardViewingBench bench(3600);
        const LibraryVideo video = vaultVideo(QStringLiteral("小猫钓鱼"));
        bench.library.content->list = {video};
        bench.watch(RewardSelection::library(video));
        // The flag lives in the test, so it can still be read once the tab and its media are gone.
        bool closed = false;
        bench.lastMedia->closed = &closed;

        bench.lastMedia->owner.unreadable();
        QTRY_VERIFY(bench.player->resting());
        QCOMPARE(bench.player->message(), QStringLiteral("视频读取失败，请重试。"));
        QVERIFY(closed);
        QVERIFY(!bench.player->libraryTabs().contains(video.id));
        QVERIFY(!bench.player->reachedEnd());
    }

    void aReadFailureOfACachedCopyMarksItDamagedAndOpensTheWebPage()
    {
        test::RewardViewingBench bench(0);   // a free video needs no reward time
        const LibraryVideo video = sharedWebVideo(bench);
        // Noted before watching, to compare with both the tab's `cacheID` and the damaged mark.
        const QUuid entry = bench.library.videoCache.cacheEntries.value(video.id);
        bench.library.content->list = {video};
        bench.watch(RewardSelection::library(video));
        QVERIFY2(!bench.player->resting(), qPrintable(bench.player->message()));
        QVERIFY(bench.lastMedia->movie);
        QCOMPARE(bench.player->libraryTabs().at(video.id).cacheID, entry);

        bench.lastMedia->owner.unreadable();
        // The count goes from 1, the cached copy, to 2, the web page. From here on `lastMedia` is
        // the page's player, which is why `movie` must be false below.
        QTRY_COMPARE(bench.mediaMade, 2);
        QCOMPARE(bench.library.videoCache.damaged, QSet<QUuid>{entry});
        QTRY_VERIFY(!bench.player->resting());
        QVERIFY(!bench.lastMedia->movie);
        QCOMPARE(bench.player->libraryTabs().at(video.id).cacheID, std::nullopt);
    }

    void aReadFailureDuringARestClosesTheTabAndOpensNothing_data()
    {
        QTest::addColumn<bool>("cachedCopy");
        QTest::newRow("a vault file") << false;
        QTest::newRow("the cache's copy of a web video") << true;
    }

    // Unlike a failure while viewing, this one must not open a replacement or end the rest: the
    // tab goes, but the rest and its message stay.
    void aReadFailureDuringARestClosesTheTabAndOpensNothing()
    {
        QFETCH(bool, cachedCopy);
        test::RewardViewingBench bench(3600);
        const LibraryVideo video = cachedCopy ? sharedWebVideo(bench) : vaultVideo(QStringLiteral("小猫钓鱼"));
        bench.library.content->list = {video};
        bench.watch(RewardSelection::library(video));
        QVERIFY2(!bench.player->resting(), qPrintable(bench.player->message()));
        bench.player->pause(QStringLiteral("休息一下"), true);
        bool closed = false;
        bench.lastMedia->closed = &closed;

        bench.lastMedia->owner.unreadable();
        QTRY_VERIFY(closed);
        QVERIFY(!bench.player->libraryTabs().contains(video.id));
        QCOMPARE(bench.player->message(), QStringLiteral("休息一下"));
        // A cached copy is marked damaged even during the rest, so that continuing doesn't pick it
        // again; a vault file has no cache entry to mark.
        QCOMPARE(bench.library.videoCache.damaged.size(), cachedCopy ? 1 : 0);
        // Nothing can be awaited when nothing should happen. The short wait runs the event loop,
        // so a tab opened late would show in `mediaMade`.
        QTest::qWait(20);
        QCOMPARE(bench.mediaMade, 1);
        QVERIFY(bench.player->resting());

        // Continuing builds the tab anew: the web page once the copy is damaged.
        bench.player->resume();
        QTRY_VERIFY(!bench.player->resting());
        QCOMPARE(bench.mediaMade, 2);
        // The vault file is tried again as a movie, while the shared video now comes from its web
        // page.
        QCOMPARE(bench.lastMedia->movie, !cachedCopy);
    }

    void theEndOfAMovieWhoseTabIsNotShownChangesNothing()
    {
        test::RewardViewingBench bench(3600);
        const LibraryVideo first = vaultVideo(QStringLiteral("小猫钓鱼"));
        const LibraryVideo second = vaultVideo(QStringLiteral("小熊过河"));
        bench.library.content->list = {first, second};
        bench.watch(RewardSelection::library(first));
        // Kept now because `lastMedia` moves on to the second movie.
        test::FakeMedia *firstMovie = bench.lastMedia;
        bench.watch(RewardSelection::library(second));
        QVERIFY2(!bench.player->resting(), qPrintable(bench.player->message()));
        QVERIFY(bench.player->libraryTabs().contains(first.id));

        firstMovie->owner.finished();
        // Even a read failure leaves a background tab open; neither callback may disturb the video
        // being shown.
        firstMovie->owner.unreadable();
        QTest::qWait(20);
        QVERIFY(!bench.player->resting());
        QVERIFY(bench.player->message().isEmpty());
        QVERIFY(!bench.player->reachedEnd());
        QVERIFY(bench.player->libraryTabs().contains(first.id));
    }

    void movieFullScreen_data()
    {
        QTest::addColumn<bool>("learningLock");
        QTest::addColumn<bool>("windowFullScreen");
        QTest::newRow("the window goes full screen with the movie") << false << true;
        QTest::newRow("under the learning lock the window stays as it is") << true << false;
    }

    // `movieFullscreen()` is the player's own state and turns on in both rows; whether the window
    // follows depends on the lock.
    void movieFullScreen()
    {
        QFETCH(bool, learningLock);
        QFETCH(bool, windowFullScreen);
        test::RewardViewingBench bench(3600);
        QWindow window;
        bench.player->setHostWindow(&window);
        bench.player->lockLibraryFullscreen(learningLock);
        const LibraryVideo video = vaultVideo(QStringLiteral("小猫钓鱼"));
        bench.library.content->list = {video};
        bench.watch(RewardSelection::library(video));

        bench.player->toggleMovieFullscreen();
        QVERIFY(bench.player->movieFullscreen());
        // The cast turns the flag test into a plain `bool`, the type `QCOMPARE` needs to match the
        // column.
        QCOMPARE(bool(window.windowStates() & Qt::WindowFullScreen), windowFullScreen);
        bench.player->toggleMovieFullscreen();
        QVERIFY(!bench.player->movieFullscreen());
        QVERIFY(!(window.windowStates() & Qt::WindowFullScreen));

        // A failure leaves full screen with the tab; a rest that keeps the tab stays in it.
        bench.player->toggleMovieFullscreen();
        bench.player->pause(QStringLiteral("休息一下"), true);
        QVERIFY(bench.player->movieFullscreen());
        bench.player->resume();
        QTRY_VERIFY(!bench.player->resting());
        // Viewing runs again here, so the failure closes the vault file's tab, and full screen has
        // to end with it for player and window alike.
        bench.lastMedia->owner.unreadable();
        QTRY_VERIFY(bench.player->resting());
        QVERIFY(!bench.player->movieFullscreen());
        QVERIFY(!(window.windowStates() & Qt::WindowFullScreen));
        // `window` is declared after `bench` and is destroyed first, so the player must let go of
        // it here.
        bench.player->setHostWindow(nullptr);
    }

    // A site is no file movie, so the toggle must leave both the player's state and the window
    // untouched.
    void aWebSiteHasNoMovieFullScreen()
    {
        test::RewardViewingBench bench(3600);
        QWindow window;
        bench.player->setHostWindow(&window);
        bench.watchSite();
        bench.player->toggleMovieFullscreen();
        QVERIFY(!bench.player->movieFullscreen());
        QVERIFY(!(window.windowStates() & Qt::WindowFullScreen));
        bench.player->setHostWindow(nullptr);
    }
};

KIVORA_REGISTER_TEST(RewardPlayerMovieTest)
#include "RewardPlayerMovieTest.moc"
