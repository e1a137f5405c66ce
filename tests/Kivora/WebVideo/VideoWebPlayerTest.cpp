/*
 * Drives a VideoWebPlayer without a web engine: the tests call its event methods directly and
 * compare its notice, its stopped state and what it reports back through callbacks and signals. A
 * new player is made for each case, attached to the shared m_view, and then fed navigations, load
 * results or script messages. The view passed with a message matters, because the player ignores
 * reports that come from a view other than the attached one. Load tests depend on order, since the
 * same event has a different result before and after finishLoading.
 */
#include "Kivora/WebVideo/VideoWebPlayer.h"
#include "KivoraCore/WebVideo/ScriptRelay.h"
#include "tests/support/TestRegistry.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace kivora;

namespace {

// The web engine's navigation types as the view passes them.
enum PlayerTestNavigation { linkClicked, typed, formSubmitted, backForward, reload, other, redirect };

// The page and its one listed frame are on different hosts, so a test can tell a rule for the page
// from a rule for frames.
const QUrl playerPage(QStringLiteral("https://videos.example/watch/1"));
const QUrl playerFrame(QStringLiteral("https://player.example/embed/1"));

LibraryWebPage playerTestPage()
{
    return LibraryWebPage::make(playerPage, {playerFrame});
}

// Builds a report as the page scripts would send it. The message's href is read out of the body,
// so the two always agree, and a body without href gives an empty URL. Pass another frame id when
// a test has to tell frames apart.
RelayedMessage libraryMessage(const QJsonObject &body, bool mainFrame = true, const QString &frame = QStringLiteral("F"))
{
    RelayedMessage message;
    message.handler = QStringLiteral("libraryVideo");
    message.world = ScriptWorld::library;
    message.frame = frame;
    message.mainFrame = mainFrame;
    message.href = QUrl(body.value(QStringLiteral("href")).toString());
    message.body = body;
    message.replyID = QStringLiteral("R");
    return message;
}

// ended and checkpoint are JSON values rather than bools so that a test can send the wrong type,
// such as the string "yes", or null for a report without a checkpoint.
QJsonObject progressReport(double seconds, double duration, const QJsonValue &ended = false,
                           const QJsonValue &checkpoint = QJsonValue::Null, const QUrl &href = playerPage)
{
    return {{QStringLiteral("seconds"), seconds}, {QStringLiteral("duration"), duration}, {QStringLiteral("ended"), ended},
            {QStringLiteral("checkpoint"), checkpoint}, {QStringLiteral("href"), href.toString()}};
}

} // namespace

// The web video player's decisions and its handling of the page scripts' reports, with
// the web view's events handed in as the view hands them over.
class VideoWebPlayerTest : public QObject {
    Q_OBJECT

    QObject m_view;

    // The view is attached before the player is returned, since messages are accepted only from
    // the attached view. The player merely points at m_view, which belongs to the test object and
    // outlives it.
    std::unique_ptr<VideoWebPlayer> player(bool preview = false, bool probe = false)
    {
        auto made = std::make_unique<VideoWebPlayer>(playerTestPage(), VideoWebPlayer::Options{preview, probe});
        made->attachView(&m_view);
        return made;
    }
    // Reports a finished load of the page with no error, which makes the player ready and hands it
    // the title. Tests that leave this out exercise the player while it is still loading.
    static void finishLoading(VideoWebPlayer &player)
    {
        player.loadingChanged(2, playerPage, 0, 0, QString(), QStringLiteral("小熊"));
    }

private slots:
    // Qt Test runs navigations once for each row here. "page" and "form to page" differ only in
    // the navigation type, so the form submission alone causes the refusal. The user name rows
    // show that matching host and path are not enough.
    void navigations_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("page") << playerPage.toString() << int(typed) << true << true;
        QTest::newRow("listed frame") << playerFrame.toString() << int(other) << false << true;
        QTest::newRow("unlisted frame") << "https://ads.example/x" << int(other) << false << false;
        QTest::newRow("form to page") << playerPage.toString() << int(formSubmitted) << true << false;
        QTest::newRow("plain http") << "http://videos.example/watch/1" << int(typed) << true << false;
        QTest::newRow("user name") << "https://kid@videos.example/watch/1" << int(typed) << true << false;
        QTest::newRow("frame with user") << "https://kid@player.example/embed/1" << int(other) << false << false;
    }
    void navigations()
    {
        QFETCH(QString, address);
        QFETCH(int, type);
        QFETCH(bool, mainFrame);
        QFETCH(bool, allowed);
        auto made = player();
        QCOMPARE(made->decideNavigation(QUrl(address), type, mainFrame), allowed);
        // These refusals are silent: the player keeps running and shows no notice, unlike the
        // refused link and redirect in the tests below.
        QVERIFY(!made->stopped());
        QCOMPARE(made->notice(), QString());
    }

    // After a finished load, a link to another page is refused with a notice and playback goes on.
    // The same click before the load has finished stops the player, as the next test shows.
    void aLinkAwayIsRefusedWithANoticeOnceReady()
    {
        auto made = player();
        finishLoading(*made);
        QVERIFY(made->ready());
        QCOMPARE(made->title(), QStringLiteral("小熊"));
        QVERIFY(!made->decideNavigation(QUrl(QStringLiteral("https://videos.example/watch/2")), linkClicked, true));
        QCOMPARE(made->notice(), QStringLiteral("此链接超出了家长指定的视频页面。"));
        QVERIFY(!made->stopped());
    }

    void leavingBeforeReadyOrARedirectFails()
    {
        for (const int type : {int(linkClicked), int(redirect)}) {
            auto made = player();
            QStringList failures;
            made->onFailure = [&](const QString &text) { failures.append(text); };
            // The redirect case uses the allowed page address itself, so the failure comes from
            // the navigation type. The link case needs a different address, as it is the leaving
            // that fails there.
            const QUrl address = type == redirect ? playerPage : QUrl(QStringLiteral("https://videos.example/2"));
            QVERIFY(!made->decideNavigation(address, type, true));
            QVERIFY(made->stopped());
            // Comparing the whole list also proves that the callback ran exactly once.
            QCOMPARE(failures, QStringList{QStringLiteral("这个地址需要跳转，请家长填写最终视频地址。")});
        }
    }

    // A preview accepts frames that are not on the list and remembers them, up to a total of
    // fifty. The one after that is refused.
    void aPreviewLearnsUpToFiftyFrames()
    {
        auto made = player(true);
        // Counting starts at the frames the player already knows. With one known frame the loop
        // adds indexes 1 to 49, which makes 50. Each address is different so that each one adds an
        // entry.
        for (int index = made->frames().size(); index < 50; ++index)
            QVERIFY(made->decideNavigation(QUrl(QStringLiteral("https://cdn.example/%1").arg(index)), other, false));
        QCOMPARE(made->frames().size(), 50);
        QVERIFY(!made->decideNavigation(QUrl(QStringLiteral("https://cdn.example/last")), other, false));
        // Only engine-started loads are learnt, never a click.
        auto clicked = player(true);
        QVERIFY(!clicked->decideNavigation(QUrl(QStringLiteral("https://cdn.example/x")), linkClicked, false));
        // Child playback learns nothing.
        QVERIFY(!player()->decideNavigation(QUrl(QStringLiteral("https://cdn.example/x")), other, false));
    }

    // An empty notice means that the load result must leave the player running. The last row
    // finishes a load first, so a later break gets its own text instead of the loading error.
    void loadOutcomes_data()
    {
        QTest::addColumn<bool>("readyFirst");
        QTest::addColumn<int>("domain");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("notice");
        QTest::newRow("cancelled") << false << 2 << -3 << QString();
        QTest::newRow("not found") << false << 7 << 404 << QStringLiteral("网页无法在指定地址播放，请检查最终地址及下载限制。");
        QTest::newRow("refused") << false << 2 << -102 << QStringLiteral("网页加载失败：net::ERR_CONNECTION_REFUSED");
        QTest::newRow("broken later") << true << 2 << -100 << QStringLiteral("视频网页已中断。");
    }
    void loadOutcomes()
    {
        QFETCH(bool, readyFirst);
        QFETCH(int, domain);
        QFETCH(int, code);
        QFETCH(QString, notice);
        auto made = player();
        if (readyFirst)
            finishLoading(*made);
        // Each row passes the same error text, yet only the "refused" row expects it in the
        // notice. The other rows therefore also check that the text is not shown where it does not
        // belong.
        made->loadingChanged(3, playerPage, domain, code, QStringLiteral("net::ERR_CONNECTION_REFUSED"), QString());
        QCOMPARE(made->notice(), notice);
        QCOMPARE(made->stopped(), !notice.isEmpty());
    }

    void addressChangesAndDownloadsOfThePageFail()
    {
        auto moved = player();
        // Only the fragment differs from the page address, and that is already enough to count as
        // a change.
        moved->addressChanged(QUrl(QStringLiteral("https://videos.example/watch/1#t=3")));
        QCOMPARE(moved->notice(), QStringLiteral("页面地址已改变，已停止播放。请家长填写最终视频地址。"));
        auto download = player();
        // A download from a listed frame is refused without ending playback, while one from the
        // page itself ends it.
        download->downloadRefused(playerFrame);
        QVERIFY(!download->stopped());
        download->downloadRefused(playerPage);
        QCOMPARE(download->notice(), QStringLiteral("网页无法在指定地址播放，请检查最终地址及下载限制。"));
    }

    // The first failure settles the state. Later calls to stop and fail neither run onFailure
    // again nor emit clearRequested again, and the notice and signal come from
    // contentProcessEnded. Afterwards even the page's own address is refused and a valid report
    // leaves no progress.
    void stoppingIsFinal()
    {
        auto made = player();
        QSignalSpy cleared(made.get(), &VideoWebPlayer::clearRequested);
        int failures = 0;
        made->onFailure = [&](const QString &) { ++failures; };
        made->contentProcessEnded();
        QCOMPARE(made->notice(), QStringLiteral("网页播放进程已结束。"));
        made->stop();
        made->fail(QStringLiteral("again"));
        QCOMPARE(failures, 1);
        QCOMPARE(cleared.size(), 1);
        QVERIFY(!made->decideNavigation(playerPage, typed, true));
        made->receive(libraryMessage(progressReport(1, 10)), &m_view);
        QVERIFY(!made->progress());
    }

    void progressReports()
    {
        auto made = player();
        int checkpoints = 0;
        made->onProgressEvent = [&] { ++checkpoints; };
        // The position 130 lies past the duration 120 and is cut to 120. The string "yes" is not a
        // JSON true, so the video does not count as finished, and the null checkpoint raises no
        // progress event.
        made->receive(libraryMessage(progressReport(130, 120, QStringLiteral("yes"))), &m_view);
        QCOMPARE(made->progress(), (VideoBookmark{120, false, std::nullopt}));
        QCOMPARE(made->duration(), 120.0);
        QVERIFY(!made->hasFinishedFrame());
        QCOMPARE(checkpoints, 0);
        // Real booleans take effect: ended marks the bookmark and the frame as finished, and
        // checkpoint raises one event.
        made->receive(libraryMessage(progressReport(120, 120, true, true)), &m_view);
        QVERIFY(made->progress()->finished);
        QVERIFY(made->hasFinishedFrame());
        QCOMPARE(checkpoints, 1);
        // Unusable numbers are dropped.
        made->receive(libraryMessage(progressReport(-1, 120)), &m_view);
        made->receive(libraryMessage(progressReport(5, 0)), &m_view);
        // Still 120 from the earlier report, so neither the negative position nor the zero
        // duration has replaced it.
        QCOMPARE(made->progress()->seconds, 120.0);
        // A sub-frame on the list may report; one that is not stops the player.
        made->receive(libraryMessage(progressReport(7, 120, false, QJsonValue::Null, playerFrame), false), &m_view);
        QCOMPARE(made->progress()->seconds, 7.0);
        // The report carries the same frame id F with ended false, which takes back the finished
        // state.
        QVERIFY(!made->hasFinishedFrame());
        made->receive(libraryMessage(progressReport(8, 120, false, QJsonValue::Null, QUrl(QStringLiteral("https://ads.example/"))), false),
                      &m_view);
        QCOMPARE(made->notice(), QStringLiteral("页面地址已改变，已停止播放。"));
    }

    // The same change message is sent from both views. It has no effect from the other view and
    // stops the player from the attached one, which proves that the sender made the difference and
    // not the message.
    void messagesOfAnotherViewChangeNothing()
    {
        auto made = player();
        QObject otherView;
        made->receive(libraryMessage(progressReport(3, 10)), &otherView);
        made->receive(libraryMessage(QJsonObject{{QStringLiteral("changed"), true}, {QStringLiteral("href"), playerPage.toString()}}),
                      &otherView);
        QVERIFY(!made->progress());
        QVERIFY(!made->stopped());
        made->receive(libraryMessage(QJsonObject{{QStringLiteral("changed"), true}, {QStringLiteral("href"), playerPage.toString()}}),
                      &m_view);
        QCOMPARE(made->notice(), QStringLiteral("页面地址已改变，已停止播放。"));
    }

    // "direct" is the one row that passes. Each other row changes a single value of it, so a
    // failing row points at the rule that broke.
    void sourceReports_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<double>("duration");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<bool>("suspended");
        QTest::addColumn<bool>("passed");
        QTest::newRow("direct") << "https://cdn.example/a.mp4" << 60.0 << false << false << true;
        QTest::newRow("plain http") << "http://cdn.example/a.mp4" << 60.0 << false << false << false;
        QTest::newRow("user name") << "https://u@cdn.example/a.mp4" << 60.0 << false << false << false;
        QTest::newRow("no duration") << "https://cdn.example/a.mp4" << 0.0 << false << false << false;
        QTest::newRow("preview") << "https://cdn.example/a.mp4" << 60.0 << true << false << false;
        QTest::newRow("suspended") << "https://cdn.example/a.mp4" << 60.0 << false << true << false;
    }
    void sourceReports()
    {
        QFETCH(QString, source);
        QFETCH(double, duration);
        QFETCH(bool, preview);
        QFETCH(bool, suspended);
        QFETCH(bool, passed);
        auto made = player(preview);
        made->setSuspended(suspended);
        QList<QUrl> sources;
        made->onPlaybackSource = [&](const QUrl &media, double) { sources.append(media); };
        made->receive(libraryMessage({{QStringLiteral("source"), source}, {QStringLiteral("duration"), duration},
                                      {QStringLiteral("href"), playerPage.toString()}}),
                      &m_view);
        QCOMPARE(sources.size(), passed ? 1 : 0);
        // A source that is not passed on is simply dropped and does not count as a failure.
        QVERIFY(!made->stopped());
    }

    // Marking the presentation as ready is not enough by itself. presentationReady turns true once
    // the page has also reported that it is presented.
    void presentationEndsTheDeadline()
    {
        auto made = player();
        QVERIFY(!made->presentationReady());
        made->markPresentationReady();
        QVERIFY(!made->presentationReady());
        made->receive(libraryMessage({{QStringLiteral("presented"), true}, {QStringLiteral("href"), playerPage.toString()}}),
                      &m_view);
        QVERIFY(made->presentationReady());
    }

    // Follows one frame through a replay. Its end is first answered with replay false; after
    // replay() its next report is answered with true; once it reports position 0 and not ended,
    // the answer is false again.
    void everyReportIsAnsweredWithTheSuspensionAndAReplay()
    {
        auto made = player();
        QSignalSpy answers(made.get(), &VideoWebPlayer::scriptRequested);
        made->receive(libraryMessage(progressReport(10, 10, true), true, QStringLiteral("A")), &m_view);
        QCOMPARE(answers.size(), 1);
        QVERIFY(answers.last().at(0).toString().contains(QStringLiteral("\"replay\":false")));
        made->setSuspended(true);
        made->replay();
        // replay() also lifts the suspension set just before, as a suspended video could not start
        // again.
        QVERIFY(!made->suspended());
        made->receive(libraryMessage(progressReport(10, 10, true), true, QStringLiteral("A")), &m_view);
        QVERIFY(answers.last().at(0).toString().contains(QStringLiteral("\"replay\":true")));
        // The second signal argument is the script world, and the answer has to go to the world
        // the reports came from.
        QCOMPARE(answers.last().at(1).toInt(), ScriptWorld::library);
        made->receive(libraryMessage(progressReport(0, 10), true, QStringLiteral("A")), &m_view);
        QVERIFY(answers.last().at(0).toString().contains(QStringLiteral("\"replay\":false")));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// after it, at the end.
KIVORA_REGISTER_TEST(VideoWebPlayerTest)
#include "VideoWebPlayerTest.moc"
