/*
 * Checks what a child can and cannot reach from the locked view of an allowed web site, and how a
 * library video goes full screen. open() builds a LockedWebsitePage with its playback, connects
 * its owner callbacks to lists in the test and shows it; the tests then click links or run page
 * scripts, and compare the shown address, those lists and the site's request log. close() takes
 * everything down again and empties the lists. The environment and resolver rules set in
 * initTestCase() must be in place before the first web view, because the web engine reads them at
 * start.
 */
#include "Kivora/RewardPlayer/WebsiteMedia.h"
#include "Kivora/WebVideo/LockedWebsitePage.h"
#include "Kivora/WebVideo/VideoWebPlayer.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/WebVideo/WebVideoPlaybackProbe.h"
#include "KivoraCore/WebVideo/WebsitePlayback.h"
#include "KivoraCore/WebVideo/WebsiteVideoPosition.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "tests/Kivora/WebVideo/WebVideoTestSite.h"
#include "tests/support/TestRegistry.h"

#include <QDesktopServices>
#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>
#include <optional>

// Keeps the statically linked QML module in the program; the views below are loaded from its
// resources.
Q_IMPORT_QML_PLUGIN(Kivora_WebVideoPlugin)

using namespace kivora;

// As in the program: the web engine comes in after the application object exists.
[[maybe_unused]] static const bool lockedWebsiteSharesContexts = [] {
    // Set during static initialisation, before main() and so before an application object can
    // exist.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

namespace {

constexpr int pageWait = 30'000;
// The names the test site answers for. `down.example` is not among them: initTestCase() maps it to
// a port where nothing listens.
const QStringList siteNames{QStringLiteral("videos.example"), QStringLiteral("other.example")};
// The notice for a link that leads out of the site and also for one meant for another application.
// Downloads and attachments have a text of their own.
const QString refusedLink = QStringLiteral("这个链接或下载不在观看范围内");

// Shows the video's position in the title, so the test can read it from the view.
const QByteArray watchedVideo
    = "<video id=\"clip\" src=\"/media/clip.webm\" autoplay muted playsinline width=\"320\" height=\"240\"></video>"
      "<script>setInterval(() => { document.title = 'at ' + Math.floor(document.getElementById('clip').currentTime); },"
      " 100);</script>";

// Catches every address the program would hand to another application.
class ExternalApplications : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // Called by name through QDesktopServices, so the string `open` in initTestCase() has to
    // change with this name.
    void open(const QUrl &address) { opened.append(address); }
};

} // namespace

namespace {

// The locked web view of an allowed web site, and the full screen of a library web video,
// with the real web engine in a real window, on HTTPS sites of the test's own that the web
// engine resolves to 127.0.0.1.
class LockedWebsiteViewTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    test::WebVideoTestSite m_site;
    // One store for the whole run, shared with each playback, so a position saved by one page is
    // still there when the next one opens.
    std::shared_ptr<TrainingStore> m_store;
    // Handed to each page by address. It is declared before the page and therefore outlives it.
    WebVideoPlaybackProbe m_probe;
    // The window points to the page or player it shows, so close() destroys it before them;
    // cleanup() makes sure of that after each test.
    std::unique_ptr<QQuickView> m_window;
    std::unique_ptr<LockedWebsitePage> m_page;
    std::unique_ptr<VideoWebPlayer> m_player;
    ExternalApplications m_applications;
    // What the page told its owner.
    bool m_shown = true;
    // One list for each kind of message, in the order they came. A refused link should fill the
    // first one only: a pause or a stop means that viewing itself was interrupted.
    QStringList m_notices;
    QStringList m_pauses;
    QStringList m_stops;

    static VideoEntry site()
    {
        // Made once, so that a page that is opened again and the lookup of its saved position use
        // the very same entry. It allows the host videos.example below `/site`: `/site/second` is
        // inside, while `/elsewhere` and other.example are outside.
        static const VideoEntry entry = VideoEntry::create(QStringLiteral("小熊频道"),
                                                           QStringLiteral("https://videos.example/site/home"),
                                                           {QStringLiteral("videos.example")}, QStringLiteral("/site"));
        return entry;
    }

    QQuickItem *webView(const char *name = "lockedWebsiteView") const
    {
        // Null without a window or without a child of that name; the root object must have loaded.
        // shownAddress() and shownTitle() use the result unchecked, so they need an open view.
        return m_window ? m_window->rootObject()->findChild<QQuickItem *>(QLatin1String(name)) : nullptr;
    }
    QUrl shownAddress() const { return webView()->property("url").toUrl(); }
    QString shownTitle() const { return webView()->property("title").toString(); }

    void showView(const char *qml, const char *property, QObject *player)
    {
        m_window = std::make_unique<QQuickView>();
        // The QML root expects its object under a name of its own, `page` or `player`. It has to
        // be set before setSource(), which creates the root.
        m_window->setInitialProperties({{QLatin1String(property), QVariant::fromValue(player)}});
        m_window->setResizeMode(QQuickView::SizeRootObjectToView);
        m_window->resize(640, 480);
        m_window->setSource(QUrl(QLatin1String(qml)));
        QVERIFY2(m_window->rootObject(),
                 qPrintable(m_window->errors().isEmpty() ? QString() : m_window->errors().first().toString()));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void open(const QString &address, const VideoEntry &entry = site())
    {
        close();
        // The playback is handed over to the page, which owns it from then on; tests reach it
        // through playback().
        auto playback = std::make_unique<WebsitePlayback>(entry, m_store, QUrl(address));
        m_page = std::make_unique<LockedWebsitePage>(entry, QUrl(address), QStringLiteral("child-test"), &m_probe,
                                                     std::move(playback));
        // The callbacks are set before the view is shown, so a message from the very first load is
        // recorded too. isShown reads the member at each call, so a test can change the answer
        // while the page is open.
        m_page->owner.isShown = [this] { return m_shown; };
        m_page->owner.notice = [this](const QString &message) { m_notices.append(message); };
        m_page->owner.pause = [this](const QString &message) { m_pauses.append(message); };
        m_page->owner.stop = [this](const QString &message) { m_stops.append(message); };
        showView("qrc:/qt/qml/Kivora/WebVideo/LockedWebsiteView.qml", "page", m_page.get());
    }
    void openLoaded(const QString &address)
    {
        open(address);
        // Waits for both, because a title can be known while the page is still loading, and the
        // home page's embedded frame is needed too.
        QTRY_VERIFY_WITH_TIMEOUT(!m_page->title().isEmpty() && !m_page->loading(), pageWait);
        QCOMPARE(shownAddress(), QUrl(address));
    }
    void close()
    {
        // Stops the page or player while its view exists, then destroys the window before the
        // objects it refers to. The recorded messages are emptied last, so anything said during
        // the teardown does not reach the next test.
        if (m_page)
            m_page->stop();
        if (m_player)
            m_player->stop();
        m_window.reset();
        m_page.reset();
        m_player.reset();
        // The resting test sets this to false; the next page must start as shown.
        m_shown = true;
        m_notices.clear();
        m_pauses.clear();
        m_stops.clear();
        m_applications.opened.clear();
    }
    void runPageScript(const QString &script, const char *view = "lockedWebsiteView")
    {
        // Only starts the script. Its effect comes later, so callers wait for an address, a title
        // or a notice.
        QVERIFY(QMetaObject::invokeMethod(webView(view), "runJavaScript", Q_ARG(QString, script)));
    }
    // A click made by script does not count as the user's own action in the browser, which is why
    // new windows and links to other applications are tested with clickLinkByHand().
    void clickLink(const QString &id) { runPageScript(QStringLiteral("document.getElementById('%1').click()").arg(id)); }
    /// A click of the child's own on the home page's link `id`.
    void clickLinkByHand(const QString &id)
    {
        // Must list the links in the same order as the home page, because the position of the
        // click is worked out from the index.
        static const QStringList homeLinks{"inside", "outside", "outsidePath", "blankInside", "blankOutside", "redirect",
                                           "attachment", "download", "tel", "mailto", "app", "down"};
        // For an unknown name indexOf() gives -1, and the click would land at y = -15, outside the
        // window.
        QVERIFY(homeLinks.contains(id));
        // Aims at the middle of the link's 30-pixel line. `blankInside` has index 3 and is clicked
        // at y = 105, and the last link, index 11, at y = 345, still inside the 480-pixel window.
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QPoint(20, 30 * int(homeLinks.indexOf(id)) + 15));
    }
    /// Waits for the notice `text`, the only one given.
    void expectNotice(const QString &text)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!m_notices.isEmpty(), pageWait);
        // Gives a further notice time to come. Repeats of the same text pass, a different text
        // fails.
        QTest::qWait(300);
        for (const QString &notice : std::as_const(m_notices))
            QCOMPARE(notice, text);
    }
    qsizetype requestCount(const QByteArray &path) const
    {
        // Kept in one local list, so that both iterators come from the same sequence. The log runs
        // through the whole test run, so a count includes requests made by earlier tests.
        const auto requests = m_site.requests();
        return std::count_if(requests.begin(), requests.end(), [&](const auto &request) { return request.path == path; });
    }
    bool requested(const QByteArray &path) const { return requestCount(path) > 0; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QString error;
        QVERIFY2(m_site.prepare(m_home.path(), siteNames, &error), qPrintable(error));
        QVERIFY(m_site.listen());
        // A name whose server is gone: a port that was free a moment ago.
        QTcpServer gone;
        // The system picks a free port, which is noted before the server closes. A connection to
        // it is then refused, so down.example fails quickly and not by a timeout.
        QVERIFY(gone.listen(QHostAddress::LocalHost));
        const quint16 gonePort = gone.serverPort();
        gone.close();
        // The web engine reads its trust from $HOME and its flags when it starts.
        qputenv("HOME", m_home.path().toUtf8());
        // Keeps what is stored under the user's data and cache folders inside the temporary home,
        // which is removed at the end.
        qputenv("XDG_DATA_HOME", (m_home.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CACHE_HOME", (m_home.path() + QStringLiteral("/cache")).toUtf8());
        // The rule for down.example is added to the site's own rules within the same quoted value.
        // It maps name and port together, so the page's address needs no port.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --host-resolver-rules=\"" + m_site.resolverRules(siteNames)
                                                  + ", MAP down.example 127.0.0.1:" + QByteArray::number(gonePort)
                                                  + "\"");
        // Takes over these schemes for the whole process: an address that is handed on by mistake
        // lands in `m_applications`, where a test can see it, and starts no program.
        for (const char *scheme : {"tel", "mailto", "bilibili", "intent", "itms-apps"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &m_applications, "open");
        m_store = std::make_shared<TrainingStore>(m_home.filePath(QStringLiteral("training.sqlite")), std::nullopt,
                                                  false, std::nullopt);

        // Thirty seconds, so that after a seek to 18 there are still about 12 seconds left to play
        // while the position is stored and compared.
        const QByteArray clip = test::WebVideoTestSite::testClip(30, QStringLiteral("160x120"), 5, QStringLiteral("100k"));
        QVERIFY(clip.size() > 5'000);
        m_site.setPage("/media/clip.webm", {"200 OK", "video/webm", {}, clip});

        const QByteArray html = "text/html; charset=utf-8";
        // One link a line, 30 pixels high, in the order of `homeLinks`.
        m_site.setPage("/site/home", {"200 OK", html, {}, test::WebVideoTestSite::html("Home",
            "<style>body { margin: 0 } a { display: block; height: 30px; line-height: 30px }</style>"
            "<a id=\"inside\" href=\"/site/second\">inside</a>"
            "<a id=\"outside\" href=\"https://other.example/away\">outside</a>"
            "<a id=\"outsidePath\" href=\"/elsewhere\">outside path</a>"
            "<a id=\"blankInside\" target=\"_blank\" href=\"/site/second\">blank inside</a>"
            "<a id=\"blankOutside\" target=\"_blank\" href=\"https://other.example/away\">blank outside</a>"
            "<a id=\"redirect\" href=\"/site/redirect\">redirect</a>"
            "<a id=\"attachment\" href=\"/site/attachment\">attachment</a>"
            "<a id=\"download\" download href=\"/site/second\">download</a>"
            "<a id=\"tel\" href=\"tel:+861234567\">tel</a>"
            "<a id=\"mailto\" href=\"mailto:parent@example.com\">mail</a>"
            "<a id=\"app\" href=\"bilibili://video/1\">app</a>"
            "<a id=\"down\" href=\"https://down.example/site/x\">down</a>"
            "<iframe id=\"frame\" src=\"/site/frame\"></iframe>")});
        m_site.setPage("/site/second", {"200 OK", html, {}, test::WebVideoTestSite::html("Second", "<p>second</p>")});
        // The frame comes from the same origin as the home page, so a script of the home page may
        // reach into it and click its link.
        m_site.setPage("/site/frame", {"200 OK", html, {}, test::WebVideoTestSite::html("Frame",
            "<a id=\"frameOutside\" href=\"https://other.example/framed\">framed</a>")});
        // The link itself stays inside the site and only the answer's Location leads out, so the
        // refusal must also cover where a redirect goes.
        m_site.setPage("/site/redirect", {"302 Found", html, "Location: https://other.example/redirected\r\n", {}});
        // The header is written in capitals, and `x.bin` is the file name that the download test
        // later looks for on disk.
        m_site.setPage("/site/attachment", {"200 OK", "application/octet-stream",
                                            "Content-Disposition: ATTACHMENT; filename=x.bin\r\n", "0123456789"});
        m_site.setPage("/site/watch", {"200 OK", html, {}, test::WebVideoTestSite::html("Watch", watchedVideo)});
        m_site.setPage("/away", {"200 OK", html, {}, test::WebVideoTestSite::html("Away", "<p>away</p>")});
        // The button covers the whole 640 × 480 window, so a click at its middle is sure to hit
        // it. Browsers grant requestFullscreen() only as the result of a user's action.
        m_site.setPage("/library/fullscreen", {"200 OK", html, {}, test::WebVideoTestSite::html("Full",
            "<video id=\"clip\" src=\"/media/clip.webm\" autoplay muted playsinline width=\"320\" height=\"240\"></video>"
            "<button id=\"go\" style=\"position:fixed;left:0;top:0;width:640px;height:480px\" "
            "onclick=\"document.getElementById('clip').requestFullscreen()\">full</button>")});
    }
    void cleanup() { close(); }
    void cleanupTestCase()
    {
        // The handlers point to `m_applications`, so they are removed while it still exists.
        for (const char *scheme : {"tel", "mailto", "bilibili", "intent", "itms-apps"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        // The pages are gone by now, as cleanup() has run, and the store is let go before the
        // temporary folder that holds its database.
        m_store.reset();
    }

    void thePageOpensInsideTheSite()
    {
        openLoaded(QStringLiteral("https://videos.example/site/home"));
        QCOMPARE(shownTitle(), QStringLiteral("Home"));
        clickLink(QStringLiteral("inside"));
        QTRY_COMPARE_WITH_TIMEOUT(shownAddress(), QUrl(QStringLiteral("https://videos.example/site/second")), pageWait);
        // Moving within the site must pass without a word: no notice, no stop and no pause.
        QCOMPARE(m_notices, QStringList());
        QCOMPARE(m_stops, QStringList());
        QCOMPARE(m_pauses, QStringList());
    }

    void linksOutOfTheSiteAreRefused_data()
    {
        // `refusedPath` is the path the server would see if the link were followed. For the
        // redirect that is the target and not `/site/redirect`, which may well be requested.
        QTest::addColumn<QString>("link");
        QTest::addColumn<QByteArray>("refusedPath");
        QTest::newRow("another site") << QStringLiteral("outside") << QByteArray("/away");
        QTest::newRow("a path outside") << QStringLiteral("outsidePath") << QByteArray("/elsewhere");
        QTest::newRow("a new window outside") << QStringLiteral("blankOutside") << QByteArray("/away");
        QTest::newRow("a redirect outside") << QStringLiteral("redirect") << QByteArray("/redirected");
    }
    void linksOutOfTheSiteAreRefused()
    {
        QFETCH(QString, link);
        QFETCH(QByteArray, refusedPath);
        openLoaded(QStringLiteral("https://videos.example/site/home"));
        // A new window opens only for a click of the child's own.
        if (link == QLatin1String("blankOutside"))
            clickLinkByHand(link);
        else
            clickLink(link);
        expectNotice(refusedLink);
        // Leaves time for a request that might still follow the notice, before the log is read.
        QTest::qWait(500);
        QVERIFY(!requested(refusedPath));
        QCOMPARE(shownAddress(), QUrl(QStringLiteral("https://videos.example/site/home")));
        QCOMPARE(m_stops, QStringList());
        QCOMPARE(m_pauses, QStringList());
    }

    void aNewWindowInsideTheSiteOpensInPlace()
    {
        openLoaded(QStringLiteral("https://videos.example/site/home"));
        clickLinkByHand(QStringLiteral("blankInside"));
        // A link with target `_blank` changes the address of the same view; no second window is
        // made for it.
        QTRY_COMPARE_WITH_TIMEOUT(shownAddress(), QUrl(QStringLiteral("https://videos.example/site/second")), pageWait);
        QCOMPARE(m_notices, QStringList());
    }

    void aLinkOutOfTheSiteInAnEmbeddedFrameIsRefusedSilently()
    {
        openLoaded(QStringLiteral("https://videos.example/site/home"));
        // Reaches through the frame's document, which works because both pages share an origin.
        runPageScript(QStringLiteral("document.getElementById('frame').contentDocument.getElementById('frameOutside')"
                                     ".click()"));
        // Nothing is expected to happen, so there is no event to wait for. Unlike a refused link
        // of the page itself, one in a frame gives no notice.
        QTest::qWait(1500);
        QVERIFY(!requested("/framed"));
        QCOMPARE(m_notices, QStringList());
        QCOMPARE(m_stops, QStringList());
    }

    void otherApplicationsLinksOpenNothing_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("tel") << QStringLiteral("tel");
        QTest::newRow("mailto") << QStringLiteral("mailto");
        QTest::newRow("app") << QStringLiteral("app");
    }
    void otherApplicationsLinksOpenNothing()
    {
        QFETCH(QString, link);
        openLoaded(QStringLiteral("https://videos.example/site/home"));
        // A real click, so that a missing user action cannot be what keeps the other application
        // closed.
        clickLinkByHand(link);
        expectNotice(refusedLink);
        QTest::qWait(500);
        QCOMPARE(m_applications.opened, QList<QUrl>());
        QCOMPARE(shownAddress(), QUrl(QStringLiteral("https://videos.example/site/home")));
        QCOMPARE(m_pauses, QStringList());
        QCOMPARE(m_stops, QStringList());
    }

    void downloadsAndAttachmentsAreRefused_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("attachment") << QStringLiteral("attachment");
        // This link leads to `/site/second`, which is an allowed page; its `download` attribute
        // alone turns it into a download.
        QTest::newRow("download link") << QStringLiteral("download");
    }
    void downloadsAndAttachmentsAreRefused()
    {
        QFETCH(QString, link);
        openLoaded(QStringLiteral("https://videos.example/site/home"));
        clickLink(link);
        expectNotice(QStringLiteral("此内容无法在视频舱打开"));
        QTest::qWait(500);
        QCOMPARE(shownAddress(), QUrl(QStringLiteral("https://videos.example/site/home")));
        // The pattern `x.bin*` also matches a partly written file or one with an ending added.
        QVERIFY(QDir(m_home.path()).entryList({QStringLiteral("x.bin*")}, QDir::Files).isEmpty());
        QCOMPARE(m_pauses, QStringList());
    }

    void anAddressLeavingTheSiteStopsViewing()
    {
        openLoaded(QStringLiteral("https://videos.example/site/home"));
        // pushState() changes the shown address without loading anything, so no request is there
        // to be refused. The page has already left the allowed path by then, and viewing stops
        // where a link would only give a notice.
        runPageScript(QStringLiteral("history.pushState({}, '', '/elsewhere')"));
        QTRY_COMPARE_WITH_TIMEOUT(m_stops, QStringList{QStringLiteral("此页面超出了家长允许的观看范围")}, pageWait);
    }

    void aPageThatCannotLoadPausesViewing()
    {
        // The entry allows exactly this host and path, so the only thing wrong is that the server
        // cannot be reached. That pauses viewing, which can be resumed, and does not stop it.
        const VideoEntry down = VideoEntry::create(QStringLiteral("断线"), QStringLiteral("https://down.example/site/x"),
                                                   {QStringLiteral("down.example")}, QStringLiteral("/site"));
        open(QStringLiteral("https://down.example/site/x"), down);
        QTRY_COMPARE_WITH_TIMEOUT(m_pauses, QStringList{QStringLiteral("加载失败，可稍后重新连接")}, pageWait);
        QCOMPARE(m_stops, QStringList());
    }

    void whileRestingNothingNavigatesAndNothingIsSaid()
    {
        openLoaded(QStringLiteral("https://videos.example/site/home"));
        // Earlier tests may have opened this page already, so the count is compared with its value
        // before the clicks and not with zero.
        const qsizetype secondRequests = requestCount("/site/second");
        // From here the page's isShown callback answers false. Links inside the site are then
        // ignored just like those leading out, and without a notice.
        m_shown = false;
        clickLink(QStringLiteral("inside"));
        clickLink(QStringLiteral("outside"));
        clickLink(QStringLiteral("blankInside"));
        QTest::qWait(1500);
        QCOMPARE(shownAddress(), QUrl(QStringLiteral("https://videos.example/site/home")));
        QCOMPARE(requestCount("/site/second"), secondRequests);
        QCOMPARE(m_notices, QStringList());
    }

    void theProbeSeesTheVideoAndThePositionComesBack()
    {
        const QString watch = QStringLiteral("https://videos.example/site/watch");
        open(watch);
        QTRY_VERIFY_WITH_TIMEOUT(m_probe.currentSample(Clock::current().continuousTime()).has_value(), pageWait);
        // The page writes the whole seconds into its title, so this waits until the clip has
        // reached its third second and is really playing.
        QTRY_VERIFY_WITH_TIMEOUT(shownTitle() == QStringLiteral("at 2"), pageWait);
        // A seek is a checkpoint: the position is stored at once.
        runPageScript(QStringLiteral("document.getElementById('clip').currentTime = 18"));
        std::optional<WebsiteVideoPosition> saved;
        // The assignment sits inside the condition, so each poll reads the store again and `saved`
        // keeps the latest result. A position from before the seek is below 18 and does not end
        // the wait.
        QTRY_VERIFY_WITH_TIMEOUT((saved = WebsitePlayback::savedPosition(site(), QUrl(watch), *m_store))
                                     && saved->seconds >= 18,
                                 pageWait);
        // Writes out what is not yet stored before the page is closed, so the second page starts
        // from the latest position.
        m_page->playback()->savePending();
        close();

        open(watch);
        // The title begins with `at ` only once the page's script has run; `at 18` then gives 18
        // through mid(3).
        QTRY_VERIFY_WITH_TIMEOUT(shownTitle().startsWith(QStringLiteral("at ")), pageWait);
        // Played on from the start it would take 18 s to get there.
        QTRY_VERIFY_WITH_TIMEOUT(shownTitle().mid(3).toInt() >= 18, 8'000);
        QCOMPARE(m_notices, QStringList());
    }

    void theVideoSidesViewOfASitePlaysAndNavigates()
    {
        // The program's own player of a site, its view made for the window it is shown in.
        const QUrl watch(QStringLiteral("https://videos.example/site/watch"));
        // Local to this test, and it owns the view. The steps at the end therefore close it and
        // take the window away before it goes out of scope.
        WebsiteMedia media(site(), watch, QUuid::createUuid(), std::make_unique<WebsitePlayback>(site(), m_store, watch));
        m_window = std::make_unique<QQuickView>();
        m_window->resize(640, 480);
        // Both callbacks are set before viewObject() is called, since the view is made for the
        // window that hostWindow returns.
        media.owner.isShown = [] { return true; };
        media.owner.hostWindow = [this] { return m_window.get(); };
        auto *item = qobject_cast<QQuickItem *>(media.viewObject());
        QVERIFY(item);
        item->setParentItem(m_window->contentItem());
        item->setSize(QSizeF(640, 480));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        auto *view = item->findChild<QQuickItem *>(QStringLiteral("lockedWebsiteView"));
        QVERIFY(view);
        // Cuts off the three characters of `at `. Before the script has run, the title `Watch`
        // gives `ch`, which is no number and counts as 0.
        const auto playedSeconds = [view] { return view->property("title").toString().mid(3).toInt(); };
        // The page's video plays for a while, through a garbage collection.
        QTRY_VERIFY_WITH_TIMEOUT(playedSeconds() >= 2, pageWait);
        // A QML engine may destroy objects it owns that nothing in QML refers to any more. That
        // the clip then reaches 4 seconds shows that the view in use is not one of them.
        m_window->engine()->collectGarbage();
        QTRY_VERIFY_WITH_TIMEOUT(playedSeconds() >= 4, pageWait);
        QTRY_VERIFY_WITH_TIMEOUT(media.playing(ViewingMedia::Instant(0)).has_value(), pageWait);

        QVERIFY(QMetaObject::invokeMethod(view, "runJavaScript", Q_ARG(QString, QStringLiteral("location.href = '/site/second'"))));
        QTRY_COMPARE_WITH_TIMEOUT(media.address(), QUrl(QStringLiteral("https://videos.example/site/second")), pageWait);
        QTRY_COMPARE_WITH_TIMEOUT(media.pageTitle(), QStringLiteral("Second"), pageWait);
        media.close();
        // Takes the item out of the window first, so the window can be destroyed without it while
        // `media` still exists.
        item->setParentItem(nullptr);
        m_window.reset();
    }

    void aLibraryVideoGoesFullScreenInOurOwnWindowWithTheBadge()
    {
        m_player = std::make_unique<VideoWebPlayer>(
            LibraryWebPage::make(QUrl(QStringLiteral("https://videos.example/library/fullscreen"))),
            VideoWebPlayer::Options{});
        showView("qrc:/qt/qml/Kivora/WebVideo/LibraryWebView.qml", "player", m_player.get());
        QQuickItem *root = m_window->rootObject();
        root->setProperty("fullScreenBadge", QStringLiteral("免费视频 已看 3 分钟 · 还剩 12 分钟"));
        auto *badge = root->findChild<QQuickItem *>(QStringLiteral("fullScreenBadge"));
        QVERIFY(badge);
        QTRY_VERIFY_WITH_TIMEOUT(m_player->ready(), pageWait);
        // The text has been set already, so a hidden badge here shows that its visibility depends
        // on full screen and not on having something to say.
        QVERIFY(!badge->isVisible());
        QTest::qWait(500);
        // Full screen needs a real click of the child.
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QPoint(320, 240));
        // Three places have to agree: the root's own property, the state of the window and the web
        // view's `isFullScreen`. The first two change with a delay and are waited for.
        QTRY_VERIFY_WITH_TIMEOUT(root->property("fullScreen").toBool(), pageWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->visibility(), QWindow::FullScreen, pageWait);
        QVERIFY(webView("libraryWebView")->property("isFullScreen").toBool());
        QVERIFY(badge->isVisible());
        // The video covers the window, the badge sits at its top right over it.
        QQuickItem *view = webView("libraryWebView");
        // The view must start at the window's origin and have its size; both settle only after the
        // window has been resized, so they are polled.
        QTRY_COMPARE_WITH_TIMEOUT(view->mapToScene(QPointF(0, 0)), QPointF(0, 0), pageWait);
        QTRY_COMPARE_WITH_TIMEOUT(view->size(), QSizeF(m_window->size()), pageWait);
        const QPointF badgeCorner = badge->mapToScene(QPointF(badge->width(), 0));
        // The badge's top right corner lies 16 pixels in from the right edge and 16 down from the
        // top. In a window 1920 pixels wide that is the point (1904, 16).
        QCOMPARE(badgeCorner, QPointF(m_window->width() - 16, 16));

        // The player's pause takes the video out of full screen and the window back.
        m_player->setSuspended(true);
        // Suspending has to undo both the page's full screen and the window's, and hide the badge
        // with them.
        QTRY_VERIFY_WITH_TIMEOUT(!root->property("fullScreen").toBool(), pageWait);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->visibility() != QWindow::FullScreen, pageWait);
        QVERIFY(!badge->isVisible());
    }
};

} // namespace

// The class lives in an unnamed namespace, so the registration and the moc include that follows
// have to stay in this file, where the name is visible.
KIVORA_REGISTER_TEST(LockedWebsiteViewTest)
#include "LockedWebsiteViewTest.moc"
