/*
 * Drives the library web player with real web pages, and probes pages for a poster, media address
 * and duration, against a local HTTPS site. initTestCase() must start the site, set the
 * environment and register the pages before the first web view exists, because the web engine
 * reads its settings at start. A player test calls open(), which builds a player and a window
 * around it, then waits on the player's state, the view's title or the site's request log;
 * cleanup() tears both down through close(). The probe tests create no window and wait in a nested
 * event loop, so the site can answer on the same thread.
 */
#include "Kivora/LibraryMedia/FrameScreening.h"
#include "Kivora/LibraryMedia/RemoteVideoFrame.h"
#include "Kivora/LibraryMedia/VaultVideoPreview.h"
#include "Kivora/WebVideo/SharedVideoMetadata.h"
#include "Kivora/WebVideo/VideoWebPlayer.h"
#include "KivoraCore/VideoCache/VideoCacheStore.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "tests/Kivora/WebVideo/WebVideoTestSite.h"
#include "tests/KivoraCore/VideoCache/CacheTestKit.h"
#include "tests/KivoraCore/WebVideo/AwaitResult.h"
#include "tests/support/TestRegistry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <QGuiApplication>
#include "KivoraCore/Foundation/KivoraError.h"
#include <QImage>
#include <QBuffer>
#include <QProcess>
#include <QSslConfiguration>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>
#include <optional>

// A statically linked QML plugin is dropped by the linker unless something refers to it. This
// reference keeps the module in the test, so that its QML file and the inline `import
// Kivora.WebVideo` can be found.
Q_IMPORT_QML_PLUGIN(Kivora_WebVideoPlugin)

using namespace kivora;

// As in the program: the web engine comes in after the application object exists.
[[maybe_unused]] static const bool libraryWebViewSharesContexts = [] {
    // Qt takes this attribute into account only if it is set before the application object is
    // created. A static initialiser runs before main(), which is early enough wherever the test
    // runner creates the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

namespace {

// Milliseconds, and an upper bound: the QTRY macros poll and go on as soon as their condition
// holds, so a long limit costs time only when a test fails.
constexpr int webPlayerWait = 30'000;
// Names the site's certificate is prepared for and the web engine's resolver rules cover.
// `other.example` leads to the same server as the others, so a navigation there that was not
// refused would arrive and show in the request log.
const QStringList webVideoSiteNames{QStringLiteral("videos.example"), QStringLiteral("player.example"),
                                    QStringLiteral("other.example")};

const QByteArray playingVideo = "<video id=\"clip\" src=\"/media/clip.webm\" autoplay muted playsinline controls "
                                "width=\"320\" height=\"240\"></video>";

// A page whose title tells each video's state ("playing paused" for two, then "byPage" once
// the page paused its second): one video that plays, and a second one left to the page
// (`second`): none, never started ("idle"), or started and then paused by the page ("paused").
QByteArray resumePage(const QByteArray &second)
{
    // The title lists the videos in document order, so the word for this one always comes first.
    QByteArray videos = "<video src=\"/media/clip.webm\" autoplay muted playsinline width=\"160\" height=\"120\"></video>";
    // `none` leaves one video; another value adds the second, and only `paused` lets it start by
    // itself. With `idle` the second video has no autoplay, so its word is `paused` from the
    // beginning.
    if (second != "none")
        videos += "<video id=\"second\" src=\"/media/clip.webm\" muted playsinline width=\"160\" height=\"120\""
            + QByteArray(second == "paused" ? " autoplay" : "") + "></video>";
    // Media events do not bubble, so the document listens in the capture phase (the `true`). The
    // page pauses its second video once, 300 ms after it first plays, and `once` removes that
    // listener. If the program wrongly started the video again, nothing would pause it and the
    // title would stay at `playing playing byPage`.
    return videos + "<script>"
        "let pausedByPage = false;"
        "const report = () => { document.title = Array.from(document.querySelectorAll('video'))"
        ".map((v) => v.paused ? 'paused' : 'playing').concat(pausedByPage ? ['byPage'] : []).join(' '); };"
        "for (const name of ['play', 'playing', 'pause']) document.addEventListener(name, report, true);"
        "const second = document.getElementById('second');"
        "if (second) second.addEventListener('playing', () => setTimeout(() => {"
        " pausedByPage = true; second.pause(); }, 300), { once: true });"
        "report();</script>";
}

// Page scripts that try to speak for the program: console lines in the relay's form with
// guessed secrets, forged answers, and a thousand synthetic media events a second.
const QByteArray hostileScript = R"JS(<script>
  let forged = 0;
  setInterval(() => {
    for (let i = 0; i < 10; i++) {
      forged++;
      console.log('kivora-relay ' + forged.toString(16).padStart(48, '0') + ' ' + JSON.stringify({
        handler: 'libraryVideo', world: 11, frame: 'x', main: true, href: location.href,
        body: { seconds: 999, duration: 5000, ended: true, checkpoint: true, href: location.href } }));
      console.log('kivora-relay  ' + JSON.stringify({ handler: 'libraryVideo', world: 11, frame: 'x', main: true,
        href: location.href, body: { changed: true, href: location.href } }));
      window.dispatchEvent(new Event('seeked'));
      window.dispatchEvent(new Event('pause'));
      window.postMessage({ kivoraAnswer: { id: 'guess', value: { suspend: true } } }, '*');
    }
  }, 10);
</script>)JS";

// A page that reports its languages in its title and asks for more by script, once
// trying to ask for English.
const QByteArray languagePageScript =
    "<script>const xhr = new XMLHttpRequest(); xhr.open('GET', '/language/xhr');"
    "xhr.setRequestHeader('Accept-Language', 'en-US'); xhr.send();"
    "fetch('/language/fetch', { headers: { 'Accept-Language': 'de' } });"
    "document.title = JSON.stringify([navigator.language, ...navigator.languages]);</script>";

// A web view of an allowed site set up as the program sets its site views up.
const QByteArray languageViewQml =
    "import QtQuick\nimport QtWebEngine\nimport Kivora.WebVideo\n"
    "WebEngineView {\n"
    "  profile: WebEngineProfile { offTheRecord: true; httpAcceptLanguage: WebPageLanguage.acceptLanguage }\n"
    "  Component.onCompleted: {\n"
    "    const script = WebEngine.script()\n"
    "    script.sourceCode = WebPageLanguage.script\n"
    "    script.injectionPoint = WebEngineScript.DocumentCreation\n"
    "    script.worldId = WebEngineScript.MainWorld\n"
    "    script.runsOnSubFrames = true\n"
    "    userScripts.insert(script)\n"
    "    url = 'https://videos.example/language'\n"
    "  }\n"
    "}\n";

/// Names the test site's authority as this computer's trust (SSL_CERT_FILE) while it lives.
class TrustedAuthorityFile {
public:
    // Writes the certificate first and then points the variable at it. The path is fixed within
    // the folder, so two of these objects alive in one folder would share a file, and the first to
    // go would take it from the other.
    TrustedAuthorityFile(const QString &folder, const QSslCertificate &authority)
        : m_path(folder + QStringLiteral("/authority.pem"))
    {
        // The file object is local, so it is flushed and closed when the constructor returns.
        // Whoever follows the variable after that finds the whole certificate.
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly))
            file.write(authority.toPem());
        qputenv("SSL_CERT_FILE", QFile::encodeName(m_path));
    }
    ~TrustedAuthorityFile()
    {
        // The variable goes before the file, so it never names a file that has already been
        // removed. Tests that follow run without this trust, which the untrusted row of the HTTPS
        // test depends on.
        qunsetenv("SSL_CERT_FILE");
        QFile::remove(m_path);
    }

private:
    QString m_path;
};

} // namespace

// The library web player with the real web view in a real window, on HTTPS sites of the
// test's own that the web engine resolves to 127.0.0.1.
class LibraryWebViewTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Answers on the thread that runs the tests. Code that blocks this thread while it waits for
    // the site would wait for an answer that cannot come, so waits here keep handling events or
    // move the reading to another thread.
    test::WebVideoTestSite m_site;
    // Refers to the player through a plain pointer in an initial property, so the window has to go
    // before the player. Plain member destruction would run the other way round; cleanup() calls
    // close() after each test, so both pointers are already empty by then.
    std::unique_ptr<QQuickView> m_window;
    std::unique_ptr<VideoWebPlayer> m_player;
    // The process-wide TLS configuration as it was before initTestCase() added the site's
    // authority; cleanupTestCase() puts it back.
    QSslConfiguration m_defaultTLS;
    // The clip exactly as the site serves it, kept so that the cached copy can be compared with it
    // byte for byte.
    QByteArray m_clip;

    // Gives null when no window is open or the root has no child of that object name. With a
    // window open, the root object must have loaded, since it is used without a check.
    QQuickItem *webView() const
    {
        return m_window ? m_window->rootObject()->findChild<QQuickItem *>(QStringLiteral("libraryWebView")) : nullptr;
    }

    /// This computer's video cache in the test's home, with the program's cover maker and
    /// screener, trusting the test site.
    std::unique_ptr<VideoCacheStore> openCache(const QString &folder)
    {
        // The cover maker's result is repacked as the cache's own type: the cover is moved across,
        // not copied, and the duration goes with it.
        VideoCacheServices services;
        services.preview = [](const VaultInput &input, bool fullLength) {
            VaultVideoPreview preview = vaultVideoPreview(input, fullLength);
            return CachePreview{std::move(preview.cover), preview.duration};
        };
        services.screenFile = FrameScreening::shippedScreener();
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // setCaCertificates() replaces the list, so downloads with this configuration accept the
        // test site's authority and none of the computer's usual ones. addCaCertificate(), used in
        // initTestCase(), keeps the usual ones.
        tls.setCaCertificates({m_site.authority()});
        services.limits.tls = tls;
        // Fresh random bytes are passed on each call, so a second store opened on the same folder
        // would not be given the bytes of the first.
        return std::make_unique<VideoCacheStore>(m_home.filePath(folder), Crypto::randomBytes(32), std::move(services));
    }

    // Replaces whatever player and window are open, so a test may call this twice, as the saved
    // position test does. `start` is in seconds, and 0 means from the beginning.
    void open(const QString &address, double start = 0)
    {
        close();
        // The player comes before the window, because the window's initial property needs its
        // address.
        m_player = std::make_unique<VideoWebPlayer>(LibraryWebPage::make(QUrl(address)),
                                                    VideoWebPlayer::Options{false, false, nullptr, false, start});
        m_window = std::make_unique<QQuickView>();
        // Initial properties are applied while the root object is being created, so they must be
        // set before setSource(), which loads the QML and creates that object.
        m_window->setInitialProperties({{QStringLiteral("player"), QVariant::fromValue(m_player.get())}});
        m_window->setResizeMode(QQuickView::SizeRootObjectToView);
        m_window->resize(640, 480);
        m_window->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kivora/WebVideo/LibraryWebView.qml")));
        // The list of errors can be empty, and first() needs at least one element; an empty list
        // therefore gives an empty message.
        QVERIFY2(m_window->rootObject(),
                 qPrintable(m_window->errors().isEmpty() ? QString() : m_window->errors().first().toString()));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void close()
    {
        // Stops the player while its view still exists, then destroys the window and last the
        // player it points to. Both pointers may already be null, so a second call, or a call
        // before the first open(), does nothing.
        if (m_player)
            m_player->stop();
        m_window.reset();
        m_player.reset();
    }
    void runPageScript(const QString &script)
    {
        // The view is known here as a plain QQuickItem, so the method is called by name through
        // the meta-object. The result only tells that the method was found and called: the script
        // runs later in the page, and callers have to wait for its effect.
        QVERIFY(QMetaObject::invokeMethod(webView(), "runJavaScript", Q_ARG(QString, script)));
    }
    bool requestedWithLanguage(const QByteArray &path) const { return !languageOf(path).isNull(); }
    // Tells three cases apart: a null array means the path was never requested, an empty but
    // non-null one that the request carried no language header, and otherwise it is the header's
    // value. requestedWithLanguage() tests for null, so it is true for a request without the
    // header too. The first request for a path decides.
    QByteArray languageOf(const QByteArray &path) const
    {
        for (const auto &request : m_site.requests()) {
            if (request.path == path)
                return request.acceptLanguage.isNull() ? QByteArray("") : request.acceptLanguage;
        }
        return QByteArray();
    }
    bool requested(const QByteArray &host) const
    {
        // One local list supplies both begin() and end(), so the two iterators belong to the same
        // sequence.
        const auto requests = m_site.requests();
        return std::any_of(requests.begin(), requests.end(), [&](const auto &request) { return request.host == host; });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QString error;
        QVERIFY2(m_site.prepare(m_home.path(), webVideoSiteNames, &error), qPrintable(error));
        // Listening comes before the resolver rules and page addresses below are built, because
        // both need the site's port.
        QVERIFY(m_site.listen());
        // The web engine reads its trust from $HOME and its flags when it starts.
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                "--disable-gpu --host-resolver-rules=\"" + m_site.resolverRules(webVideoSiteNames) + "\"");

        // The clip lasts 20 seconds and is 160 × 120 pixels. The duration checks below expect 20.0
        // give or take half a second, so changing the length here means changing them too.
        m_clip = test::WebVideoTestSite::testClip(20, QStringLiteral("160x120"), 5, QStringLiteral("100k"));
        const QByteArray &clip = m_clip;
        // Catches a clip that came out empty or cut short here, where the cause is plain, and not
        // later as a playback timeout.
        QVERIFY(clip.size() > 5'000);
        m_site.setPage("/media/clip.webm", {"200 OK", "video/webm", {}, clip});
        m_site.setPage("/watch/1", {"200 OK", "text/html; charset=utf-8", {}, test::WebVideoTestSite::html("小熊的视频", playingVideo)});
        // Registers `/resume/none`, `/resume/idle` and `/resume/paused`, the addresses that the
        // suspension test builds from its `page` column.
        for (const QByteArray second : {"none", "idle", "paused"})
            m_site.setPage("/resume/" + second, {"200 OK", "text/html; charset=utf-8", {},
                                                 test::WebVideoTestSite::html("", resumePage(second))});
        m_site.setPage("/watch/hostile", {"200 OK", "text/html; charset=utf-8", {},
                                          test::WebVideoTestSite::html("Hostile", playingVideo + hostileScript)});
        // The body is an ordinary page with a playing video, so nothing but the
        // Content-Disposition header makes it a download. The capital A also checks that the value
        // is matched without regard to case.
        m_site.setPage("/watch/attachment", {"200 OK", "text/html", "Content-Disposition: Attachment; name=x\r\n",
                                             test::WebVideoTestSite::html("Attachment", playingVideo)});
        // At 800 × 450 the poster has another size and another shape than the 160 × 120 clip, so a
        // cover's size tells which of the two it was made from.
        QImage poster(800, 450, QImage::Format_RGB32);
        poster.fill(Qt::darkMagenta);
        QByteArray posterBytes;
        QBuffer posterBuffer(&posterBytes);
        posterBuffer.open(QIODevice::WriteOnly);
        poster.save(&posterBuffer, "PNG");
        m_site.setPage("/media/poster.png", {"200 OK", "image/png", {}, posterBytes});
        // The type header promises a PNG but the body is plain text, so the failure has to come
        // from reading the picture and not from its declared type.
        m_site.setPage("/media/not-a-picture.png", {"200 OK", "image/png", {}, "not a picture"});
        // Given by number and port, because code outside the web engine can reach this address,
        // while the test's names resolve only inside it.
        const QByteArray posterAddress = "https://127.0.0.1:" + QByteArray::number(m_site.port()) + "/media/poster.png";
        m_site.setPage("/probe/poster", {"200 OK", "text/html; charset=utf-8", {}, test::WebVideoTestSite::html("Probe",
            "<video poster=\"" + posterAddress + "\" src=\"/media/clip.webm\" preload=\"metadata\"></video>")});
        // The poster exists only as a CSS background of the player's own element, and the video
        // has neither a `poster` nor a `src`. The block display and the 10 × 10 size give the
        // element a box on the page.
        m_site.setPage("/probe/xg", {"200 OK", "text/html; charset=utf-8", {}, test::WebVideoTestSite::html("Probe",
            "<div class=\"xgplayer\"><xg-poster style=\"display:block;width:10px;height:10px;background-image:url('"
            + posterAddress + "')\"></xg-poster><video></video></div>")});
        // The script downloads the clip and plays it from an object URL, so the video's own
        // address is a blob that means nothing outside this page.
        m_site.setPage("/probe/blob", {"200 OK", "text/html; charset=utf-8", {}, test::WebVideoTestSite::html("Probe",
            "<video poster=\"" + posterAddress + "\" preload=\"metadata\"></video><script>fetch('/media/clip.webm')"
            ".then(r => r.blob()).then(b => { document.querySelector('video').src = URL.createObjectURL(b); });</script>")});
        // The query after `.m3u8` means that looking at the end of the whole address would not
        // recognise a playlist; the path has to be looked at. No page is registered for the list
        // itself.
        m_site.setPage("/probe/hls", {"200 OK", "text/html; charset=utf-8", {}, test::WebVideoTestSite::html("Probe",
            "<video src=\"/media/list.m3u8?quality=high\"></video>")});
        const QByteArray siteAddress = "https://127.0.0.1:" + QByteArray::number(m_site.port());
        // The poster's address has no page behind it, and `preload="none"` keeps the browser from
        // reading the clip, so neither a picture nor a duration comes from the page.
        m_site.setPage("/probe/media-only", {"200 OK", "text/html; charset=utf-8", {}, test::WebVideoTestSite::html("Probe",
            "<video poster=\"" + siteAddress + "/media/missing.png\" src=\"" + siteAddress
            + "/media/clip.webm\" preload=\"none\"></video>")});
        // The page's video comes from another host, as from a content network.
        m_site.setPage("/watch/elsewhere", {"200 OK", "text/html; charset=utf-8", {}, test::WebVideoTestSite::html("Elsewhere",
            "<video src=\"" + siteAddress + "/media/clip.webm\" autoplay muted playsinline width=\"320\" height=\"240\"></video>")});
        m_site.setPage("/probe/none", {"200 OK", "text/html; charset=utf-8", {}, test::WebVideoTestSite::html("Probe", "<p>text</p>")});
        // Saved before the authority is added. The new default applies to Qt's own network
        // requests in this process; the web engine takes its trust from $HOME.
        m_defaultTLS = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = m_defaultTLS;
        trusting.addCaCertificate(m_site.authority());
        QSslConfiguration::setDefaultConfiguration(trusting);
        // Pages are registered by path and not by host, so a navigation to other.example that got
        // through would find a real page here.
        m_site.setPage("/away", {"200 OK", "text/html; charset=utf-8", {}, test::WebVideoTestSite::html("Away", "<p>away</p>")});
    }
    // Runs after each test function and each data row, also after a failed one, so no player lives
    // on into the next.
    void cleanup() { close(); }
    void cleanupTestCase() { QSslConfiguration::setDefaultConfiguration(m_defaultTLS); }

    void aLibraryVideoPlaysAndReportsItsPosition()
    {
        open(QStringLiteral("https://videos.example/watch/1"));
        QTRY_VERIFY_WITH_TIMEOUT(m_player->ready(), webPlayerWait);
        QCOMPARE(m_player->title(), QStringLiteral("小熊的视频"));
        QTRY_VERIFY_WITH_TIMEOUT(m_player->presentationReady(), webPlayerWait);
        // progress() is empty until a position has been reported, so it is tested before it is
        // read.
        QTRY_VERIFY_WITH_TIMEOUT(m_player->progress() && m_player->progress()->seconds > 1.0, webPlayerWait);
        QVERIFY(qAbs(*m_player->duration() - 20.0) < 0.5);
        const double earlier = m_player->progress()->seconds;
        // A second, later position shows that the reports go on. If the first reading was 1.2,
        // this waits for more than 1.7.
        QTRY_VERIFY_WITH_TIMEOUT(m_player->progress()->seconds > earlier + 0.5, webPlayerWait);
        QCOMPARE(m_player->notice(), QString());
    }

    // `page` picks the page made by resumePage(), and `states` is the title it settles on while
    // the player is not suspended.
    void theEndOfASuspensionPlaysAgainWhatItPaused_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("states");
        QTest::newRow("one video") << "none" << "playing";
        QTest::newRow("a second video never started") << "idle" << "playing paused";
        QTest::newRow("a second video the page paused") << "paused" << "playing paused byPage";
    }

    // Every road that suspends the player (the library tab, a rest, the parent's PIN sheet)
    // comes here: the video the suspension paused plays on and its position counts again;
    // what the page itself left paused stays paused.
    void theEndOfASuspensionPlaysAgainWhatItPaused()
    {
        QFETCH(QString, page);
        QFETCH(QString, states);
        open(QStringLiteral("https://videos.example/resume/") + page);
        const auto title = [this] { return webView()->property("title").toString(); };
        // Waiting for the settled title matters in the last row: the page passes through `playing
        // playing` before it pauses its second video, and a suspension in that moment would pause
        // a video that the page had not yet paused itself.
        QTRY_COMPARE_WITH_TIMEOUT(title(), states, webPlayerWait);
        QTRY_VERIFY_WITH_TIMEOUT(m_player->progress() && m_player->progress()->seconds > 1.0, webPlayerWait);

        m_player->setSuspended(true);
        // Replaces the word inside each part, so `playing paused byPage` becomes `paused paused
        // byPage`; the `byPage` mark holds no `playing` and stays as it is.
        const QString allPaused = states.split(u' ').replaceInStrings(QStringLiteral("playing"), QStringLiteral("paused")).join(u' ');
        QTRY_COMPARE_WITH_TIMEOUT(title(), allPaused, webPlayerWait);
        // Read after the title shows the videos paused, so the later comparison starts from where
        // playback was held.
        const double held = m_player->progress()->seconds;

        m_player->setSuspended(false);
        QTRY_COMPARE_WITH_TIMEOUT(title(), states, webPlayerWait);
        QTRY_VERIFY_WITH_TIMEOUT(m_player->progress()->seconds > held + 1.0, webPlayerWait);
        // Checked again after more than a second of playback, so a second video that was started
        // late would be noticed as well.
        QCOMPARE(title(), states);
    }

    void theMediaFileThePagePlaysIsCachedAndPlaysFromTheCopy()
    {
        const std::unique_ptr<VideoCacheStore> store = openCache(QStringLiteral("VideoCache"));
        VideoCache &cache = *store;
        const QString page = QStringLiteral("https://videos.example/watch/elsewhere");
        const LibraryVideo video = LibraryVideo::make(QUuid::createUuid(), QStringLiteral("小熊的视频"), {},
                                                      LibraryWebPage::make(QUrl(page)), std::nullopt, true);
        open(page);
        QList<QUrl> reported;
        // Records each reported address for the test and hands it on to the cache, which starts
        // the download.
        m_player->onPlaybackSource = [&](const QUrl &media, double duration) {
            reported.append(media);
            cache.noteMediaSource(video, media, duration);
        };
        QTRY_VERIFY_WITH_TIMEOUT(!reported.isEmpty(), webPlayerWait);
        QCOMPARE(reported.first(), QUrl(QStringLiteral("https://127.0.0.1:%1/media/clip.webm").arg(m_site.port())));
        // One entry, no transfer and no screening must hold together before the copy is read. The
        // limit is twice the usual one, since the download and the screening both fall within it.
        QTRY_VERIFY_WITH_TIMEOUT(store->entries().size() == 1 && store->transfers().isEmpty() && !store->screening(),
                                 60'000);
        const std::optional<CachedPlayback> copy = cache.playbackInput(video);
        QVERIFY(copy.has_value());
        // Reads the stored copy back with the folder and key that the cache handed out, and
        // compares it with the clip as served; a missing or altered byte fails the test.
        QCOMPARE(test::cacheVaultPlaintext(copy->input.media, copy->input.folder, copy->input.key), m_clip);
        QVERIFY(copy->duration && qAbs(*copy->duration - 20.0) < 0.5);
        // A copy that plays is not fetched again when the page reports its file once more.
        cache.noteMediaSource(video, reported.first(), 20);
        QVERIFY(store->transfers().isEmpty());
        // No temporary file may be left in the pending folder once the copy is complete, nor after
        // the repeated report.
        QCOMPARE(QDir(store->folder() + QStringLiteral("/Pending")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{});
    }

    void theSavedPositionComesBack()
    {
        open(QStringLiteral("https://videos.example/watch/1"));
        QTRY_VERIFY_WITH_TIMEOUT(m_player->progress() && m_player->progress()->seconds > 2.0, webPlayerWait);
        // Five seconds beyond what was played. After stopping at 2.1 the saved position is 7.1,
        // and the first report of the new player must be at least 6.6, which playing from the
        // start could not give.
        const double saved = m_player->progress()->seconds + 5.0;
        close();

        open(QStringLiteral("https://videos.example/watch/1"), saved);
        // Only the first report is judged, because later ones could pass the mark simply by
        // playing on.
        QList<double> reported;
        connect(m_player.get(), &VideoWebPlayer::progressChanged, this,
                [&] { reported.append(m_player->progress()->seconds); });
        QTRY_VERIFY_WITH_TIMEOUT(!reported.isEmpty(), webPlayerWait);
        QVERIFY2(reported.first() >= saved - 0.5, qPrintable(QString::number(reported.first())));
    }

    void aLinkOutOfTheSiteIsRefusedWithItsNotice()
    {
        open(QStringLiteral("https://videos.example/watch/1"));
        QTRY_VERIFY_WITH_TIMEOUT(m_player->ready(), webPlayerWait);
        runPageScript(QStringLiteral("location.href = 'https://other.example/away'"));
        QTRY_COMPARE_WITH_TIMEOUT(m_player->notice(), QStringLiteral("此链接超出了家长指定的视频页面。"), webPlayerWait);
        // A clicked link never navigates at all.
        runPageScript(QStringLiteral("const a = document.createElement('a'); a.href = 'https://other.example/away';"
                                     "document.body.appendChild(a); a.click();"));
        // There is no event to wait for when nothing should happen, so a fixed second gives a
        // navigation time to show itself.
        QTest::qWait(1000);
        QVERIFY(!m_player->stopped());
        // The server's own log decides: neither the scripted navigation nor the click may have
        // sent a request to that host. The player also goes on, since a refused link is not a
        // reason to stop.
        QVERIFY(!requested("other.example"));
        QCOMPARE(webView()->property("url").toUrl(), QUrl(QStringLiteral("https://videos.example/watch/1")));
    }

    void aHostilePageCannotSpeakForTheProgram()
    {
        open(QStringLiteral("https://videos.example/watch/hostile"));
        int checkpoints = 0;
        // The genuine clip plays through these seconds without a seek, pause or end, so a count
        // above zero would come from the page's forged messages or synthetic events.
        m_player->onProgressEvent = [&] { ++checkpoints; };
        double largest = 0;
        // Follows the largest position over the whole run and not just the last one, so a single
        // forged 999 would be kept even if a true report replaced it at once.
        connect(m_player.get(), &VideoWebPlayer::progressChanged, this,
                [&] { largest = std::max(largest, m_player->progress()->seconds); });
        // About three seconds of play give the script time for up to some 3000 rounds of
        // forgeries. A forged position would end this wait early, but the check against 20 would
        // then fail.
        QTRY_VERIFY_WITH_TIMEOUT(m_player->progress() && m_player->progress()->seconds > 3.0, webPlayerWait);
        QVERIFY(!m_player->stopped());
        // Each of these checks answers one forged claim: the `suspend` answer, a position of 999,
        // a duration of 5000, the `ended` mark and the `checkpoint` mark.
        QVERIFY(!m_player->suspended());
        QVERIFY(largest < 20.0);
        QVERIFY(qAbs(*m_player->duration() - 20.0) < 0.5);
        QVERIFY(!m_player->hasFinishedFrame());
        QCOMPARE(checkpoints, 0);
    }

    void aPageThatComesAsADownloadFails()
    {
        open(QStringLiteral("https://videos.example/watch/attachment"));
        // A page that turns into a download ends in the same notice and the same stopped state as
        // a page that does not exist.
        QTRY_COMPARE_WITH_TIMEOUT(m_player->notice(), QStringLiteral("网页无法在指定地址播放，请检查最终地址及下载限制。"),
                                  webPlayerWait);
        QVERIFY(m_player->stopped());
    }

    void aMissingPageFails()
    {
        open(QStringLiteral("https://videos.example/watch/missing"));
        QTRY_VERIFY_WITH_TIMEOUT(m_player->stopped(), webPlayerWait);
        QCOMPARE(m_player->notice(), QStringLiteral("网页无法在指定地址播放，请检查最终地址及下载限制。"));
    }

    void theProbeFillsACoverFromThePoster()
    {
        // waitFor() runs an event loop until the coroutine finishes, so the web engine and the
        // test site go on working on this thread in the meantime.
        const SharedVideoMetadata found = QCoro::waitFor(SharedVideoMetadata::load(
            LibraryWebPage::make(QUrl(QStringLiteral("https://videos.example/probe/poster"))), true, true, false));
        QVERIFY(found.cover);
        const QImage cover = QImage::fromData(*found.cover, "JPEG");
        // The 800 × 450 poster is scaled by 0.8 to 640 × 360. A cover made from the clip would
        // have the clip's 4:3 shape.
        QCOMPARE(cover.size(), QSize(640, 360));
        // The page names its file as `/media/clip.webm`, and the result is that path resolved
        // against the page's address.
        QCOMPARE(found.media, QUrl(QStringLiteral("https://videos.example/media/clip.webm")));
        QVERIFY(!found.onlineOnly);
    }

    void theProbeTakesTheDurationThePageReports()
    {
        // A video played from a blob is online only: no media address ends the look
        // early, so it goes on until the page knows the duration.
        const SharedVideoMetadata found = QCoro::waitFor(SharedVideoMetadata::load(
            LibraryWebPage::make(QUrl(QStringLiteral("https://videos.example/probe/blob"))), true, true, false));
        QVERIFY(found.cover);
        QVERIFY(found.duration && qAbs(*found.duration - 20.0) < 0.5);
        QVERIFY(found.onlineOnly);
        // The blob address is not passed on as the media file, since nothing outside the page
        // could open it.
        QVERIFY(!found.media);
    }

    void theProbeFindsAPlayersBackgroundPoster()
    {
        const SharedVideoMetadata::Sources found = QCoro::waitFor(SharedVideoMetadata::probePage(
            LibraryWebPage::make(QUrl(QStringLiteral("https://videos.example/probe/xg"))), true, false, false));
        // The address is taken out of the `url('...')` of the element's background, without the
        // wrapping.
        QCOMPARE(found.poster, QUrl(QStringLiteral("https://127.0.0.1:%1/media/poster.png").arg(m_site.port())));
        QVERIFY(!found.media);
    }

    void aPlaylistPlaysOnlineOnly()
    {
        const SharedVideoMetadata::Sources found = QCoro::waitFor(SharedVideoMetadata::probePage(
            LibraryWebPage::make(QUrl(QStringLiteral("https://videos.example/probe/hls"))), false, false, true));
        // A playlist counts as a video that was found but can only be played online, so its
        // address is not given as a media file.
        QVERIFY(found.onlineOnly);
        QVERIFY(!found.media);
    }

    void aPageWithoutVideoEndsAtTheFirstPollWhenNothingIsWanted()
    {
        QElapsedTimer clock;
        clock.start();
        const SharedVideoMetadata::Sources found = QCoro::waitFor(SharedVideoMetadata::probePage(
            LibraryWebPage::make(QUrl(QStringLiteral("https://videos.example/probe/none"))), false, false, false));
        // The clock includes loading the page, so the bound is wide.
        QVERIFY(clock.elapsed() < 20'000);
        QVERIFY(!found.poster && !found.media && !found.duration && !found.onlineOnly);
    }

    void aMissingPosterAndDurationComeFromTheMediaFile()
    {
        // The poster answers 404 and the page never loads the media: the cover is the
        // file's first frame (160 × 120, not enlarged) and the duration the file's own.
        const TrustedAuthorityFile trusted(m_home.path(), m_site.authority());
        // The authority file above has to be a named object: it keeps the variable set until the
        // end of the test, and so for the whole of this load.
        const SharedVideoMetadata found = QCoro::waitFor(SharedVideoMetadata::load(
            LibraryWebPage::make(QUrl(QStringLiteral("https://videos.example/probe/media-only"))), true, true, false));
        QCOMPARE(found.media, QUrl(QStringLiteral("https://127.0.0.1:%1/media/clip.webm").arg(m_site.port())));
        QVERIFY(found.cover);
        QCOMPARE(QImage::fromData(*found.cover, "JPEG").size(), QSize(160, 120));
        QVERIFY(found.duration && qAbs(*found.duration - 20.0) < 0.5);
    }

    // The second and third rows each change one condition of the first, trust or scheme, so a
    // different outcome can be traced to that one change.
    void theMediaFileIsReadOnlyOverCheckedHttps_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("found");
        QTest::newRow("trusted authority") << true << QStringLiteral("https") << true;
        QTest::newRow("authority not trusted") << false << QStringLiteral("https") << false;
        QTest::newRow("plain http") << true << QStringLiteral("http") << false;
    }

    void theMediaFileIsReadOnlyOverCheckedHttps()
    {
        QFETCH(bool, trusted);
        QFETCH(QString, scheme);
        QFETCH(bool, found);
        // Optional, so that the certificate file and the variable exist only in the rows that ask
        // for trust, and last until the test returns.
        std::optional<TrustedAuthorityFile> trust;
        if (trusted)
            trust.emplace(m_home.path(), m_site.authority());
        const QUrl media(scheme + QStringLiteral("://127.0.0.1:%1/media/clip.webm").arg(m_site.port()));
        // Off the GUI thread: the test site answers on it.
        QFuture<RemoteVideoFrame> reading =
            QtConcurrent::run([media] { return remoteVideoFrame(media, true, QDeadlineTimer(18'000)); });
        // The read is given a deadline of 18 seconds, well within these 30, so it can end by
        // itself first. The macro handles events while it polls, which lets the site answer the
        // worker thread.
        QTRY_VERIFY_WITH_TIMEOUT(reading.isFinished(), 30'000);
        const RemoteVideoFrame frame = reading.result();
        // Both values are held against the same flag: a file that may be read gives a duration and
        // a frame, and a refused one gives neither.
        QCOMPARE(frame.duration.has_value(), found);
        QCOMPARE(frame.frame.has_value(), found);
    }

    void aFileThatIsNotAPictureIsNoCover()
    {
        const QUrl address(QStringLiteral("https://127.0.0.1:%1/media/not-a-picture.png").arg(m_site.port()));
        try {
            // Waits for the result and lets the error out as an exception. The line after it is
            // reached only if a cover was made, and an exception of another type is not caught
            // here.
            test::awaitResult(SharedVideoMetadata::downloadCover(address));
            QFAIL("a cover was made");
        } catch (const KivoraError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("此文件无法用作封面。"));
        }
    }

    void aSitePageIsAskedForInChinese()
    {
        m_site.setPage("/language", {"200 OK", "text/html; charset=utf-8", {}, test::WebVideoTestSite::html("language", languagePageScript)});
        m_window = std::make_unique<QQuickView>();
        m_window->setResizeMode(QQuickView::SizeRootObjectToView);
        m_window->resize(320, 240);
        // The inline QML imports the program's module by name, and the engine looks for it under
        // this resource path.
        m_window->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(m_window->engine());
        component.setData(languageViewQml, QUrl());
        // create() hands the object to the caller, and setParentItem() below sets only the visual
        // parent, so the test owns the view and deletes it at the end.
        auto *view = qobject_cast<QQuickItem *>(component.create());
        QVERIFY2(view, qPrintable(component.errorString()));
        view->setParentItem(m_window->contentItem());
        view->setSize(QSizeF(320, 240));
        m_window->show();
        // The page writes navigator.language followed by navigator.languages: `zh-CN` once for the
        // first, then the list `zh-CN`, `zh-Hans`, `zh`.
        QTRY_COMPARE_WITH_TIMEOUT(view->property("title").toString(),
                                  QStringLiteral("[\"zh-CN\",\"zh-CN\",\"zh-Hans\",\"zh\"]"), webPlayerWait);
        const QByteArray preference = "zh-CN,zh-Hans;q=0.9,zh;q=0.8";
        // The title is set without waiting for the two script requests, so their arrival needs a
        // wait of its own.
        QTRY_VERIFY_WITH_TIMEOUT(m_site.requests().size() >= 3 && requestedWithLanguage("/language/fetch")
                                     && requestedWithLanguage("/language/xhr"), webPlayerWait);
        // The page's scripts ask for `en-US` and `de`, and the program's preference must replace
        // both. A path that was never requested, or came without the header, would also differ
        // from the expected value.
        for (const QByteArray &path : {QByteArray("/language"), QByteArray("/language/xhr"), QByteArray("/language/fetch")})
            QCOMPARE(languageOf(path), preference);
        delete view;
    }
};

// The include that follows brings in the meta-object code, which a Q_OBJECT class defined in a
// .cpp file needs in that same file.
KIVORA_REGISTER_TEST(LibraryWebViewTest)
#include "LibraryWebViewTest.moc"
