// The child's video side over a library web video as the program plays it: the tab's own
// web player with its real view and web engine, on an HTTPS site of the test's own that the
// web engine resolves to 127.0.0.1. Driven by the controls' screen-reader names.
#include "Kivora/ChildVideoLibrary/RewardPlayerPod.h"
#include "Kivora/RewardPlayer/LibraryWebMedia.h"
#include "Kivora/WebVideo/VideoWebPlayer.h"
#include "tests/Kivora/RewardPlayer/RewardViewingBench.h"
#include "tests/Kivora/WebVideo/WebVideoTestSite.h"
#include "tests/support/QuickReaderItems.h"
#include "tests/support/StandardMetaTypes.h"
#include "tests/support/TestRegistry.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Plays library web pages through the reward player and checks what lies over them: the loading
// surface, the refusal notice, the button that shows the page by hand and the rest overlay. The
// site and the web engine's environment are set up once. Each test then builds bench, pod and view
// through watchPage, which starts the viewing and waits until the page stands in the window. From
// there a test clicks controls and compares the player, the media and the item tree, which must
// agree on the same state. cleanup stops the viewing before it destroys the window, the pod and
// the bench.
Q_IMPORT_QML_PLUGIN(Kivora_ChildVideoLibraryPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_LibraryMediaPlugin)

using namespace kivora;
using namespace kivora::test;

namespace {

// Milliseconds for steps that wait on the web engine. The QTRY macros return as soon as their
// condition holds, so a long limit costs time only when a test fails.
constexpr int libraryPageWait = 30'000;
// Must hold the host used in libraryPageVideoAt, since the site is prepared and the resolver rules
// are written for these names.
const QStringList libraryPageSiteNames{QStringLiteral("videos.example")};

// Chromium lets a muted video start without a user gesture, so the clip plays although no test
// clicks on the page.
const QByteArray libraryPageVideo = "<video id=\"clip\" src=\"/media/clip.webm\" autoplay muted playsinline "
                                    "width=\"320\" height=\"240\"></video>";

LibraryVideo libraryPageVideoAt(const QString &path)
{
    return LibraryVideo::make(QUuid::createUuid(), QStringLiteral("森林探险"), {},
                              LibraryWebPage::make(QUrl(QStringLiteral("https://videos.example") + path)), 20, true);
}

} // namespace

class RewardPlayerLibraryPageTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    WebVideoTestSite m_site;
    // Bench, pod and view are declared in the order they are built, so even without cleanup they
    // would be destroyed view first.
    std::unique_ptr<RewardViewingBench> m_bench;
    std::unique_ptr<RewardPlayerPod> m_pod;
    std::unique_ptr<QQuickView> m_view;
    // Not owned: it points into the media handed to the player and is good only as long as that
    // media lives.
    LibraryWebMedia *m_media = nullptr;

    QQuickItem *root() const { return m_view->rootObject(); }
    QQuickItem *named(const QString &name) const { return readerNamed(root(), name); }
    // Filters by role, because items that are no button may be read under the same name.
    QList<QQuickItem *> buttonsNamed(const QString &name) const
    {
        QList<QQuickItem *> buttons = readerNamedItems(root(), name);
        buttons.removeIf([](QQuickItem *item) {
            return QAccessible::queryAccessibleInterface(item)->role() != QAccessible::Button;
        });
        return buttons;
    }
    // Gives null both when no such item exists and when all of them are hidden, so a negated check
    // covers either case.
    QQuickItem *shownChild(const char *objectName) const
    {
        for (QQuickItem *item : root()->findChildren<QQuickItem *>(QLatin1String(objectName))) {
            if (item->isVisible())
                return item;
        }
        return nullptr;
    }
    /// The page's own view, as the tab's player made it.
    QQuickItem *page() const { return qobject_cast<QQuickItem *>(m_pod->webView()); }

    /// Shows the video side watching the library web video at `path` of the site.
    void watchPage(const QString &path)
    {
        m_bench = std::make_unique<RewardViewingBench>(3600);
        m_pod = std::make_unique<RewardPlayerPod>(*m_bench->player);
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->setInitialProperties({{QStringLiteral("pod"), QVariant::fromValue(m_pod.get())}});
        m_view->resize(900, 600);
        m_view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kivora/ChildVideoLibrary/RewardPlayerTab.qml")));
        QVERIFY2(root(), qPrintable(m_view->errors().isEmpty() ? QString() : m_view->errors().first().toString()));
        m_view->show();
        m_view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));

        const LibraryVideo video = libraryPageVideoAt(path);
        m_bench->library.content->list = {video};
        m_bench->library.cacheOpen = true;
        // Must be set before watch() below, which is what leads to the media being made. The raw
        // pointer is taken before ownership passes to the caller.
        m_bench->makeMedia = [this](const RewardSelection &selection) -> std::unique_ptr<ViewingMedia> {
            auto media = std::make_unique<LibraryWebMedia>(m_bench->library.content, *selection.video(),
                                                           m_bench->child.id, 0, false);
            m_media = media.get();
            return media;
        };
        m_bench->player->setHostWindow(m_view.get());
        m_bench->watch(RewardSelection::library(video));
        QVERIFY2(!m_bench->player->resting(), qPrintable(m_bench->player->message()));
        QCOMPARE(m_pod->content(), QStringLiteral("libraryPage"));
        QVERIFY(m_media);
        // The page may not exist at first, so page() is tested before its place in the tree.
        QTRY_VERIFY(page() && root()->isAncestorOf(page()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QString error;
        QVERIFY2(m_site.prepare(m_home.path(), libraryPageSiteNames, &error), qPrintable(error));
        QVERIFY(m_site.listen());
        // The web engine reads its trust from $HOME and its flags when it starts.
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                "--disable-gpu --host-resolver-rules=\"" + m_site.resolverRules(libraryPageSiteNames) + "\"");
        const QByteArray clip = WebVideoTestSite::testClip(20, QStringLiteral("160x120"), 5, QStringLiteral("100k"));
        // Stops here when no usable clip was made, rather than after a long wait for a page that
        // can't play.
        QVERIFY(clip.size() > 5'000);
        m_site.setPage("/media/clip.webm", {"200 OK", "video/webm", {}, clip});
        m_site.setPage("/watch/forest", {"200 OK", "text/html; charset=utf-8", {},
                                         WebVideoTestSite::html("森林探险", libraryPageVideo)});
        // A page that loads but whose video never shows itself.
        m_site.setPage("/watch/still", {"200 OK", "text/html; charset=utf-8", {},
                                        WebVideoTestSite::html("森林探险", "<p>稍等</p>")});
    }

    void cleanup()
    {
        // The bench is missing if a test ended before watchPage made it.
        if (m_bench) {
            m_bench->player->stopViewing();
            m_bench->player->closeLibraryTabs();
            // Taken back while the window still exists, so the player isn't left with a window
            // that is gone.
            m_bench->player->setHostWindow(nullptr);
        }
        m_media = nullptr;
        // Runs the event loop for a moment so that queued events and deferred deletions are
        // handled while view, pod and bench are still there.
        QTest::qWait(50);
        // The view goes first because its items use the pod, which in turn was built on the
        // bench's player.
        m_view.reset();
        m_pod.reset();
        m_bench.reset();
    }

    void aPlayingPageIsUncoveredAndKeptThroughARest()
    {
        watchPage(QStringLiteral("/watch/forest"));
        // The page's video shows itself: the loading surface goes and the page may be used.
        QTRY_VERIFY_WITH_TIMEOUT(m_media->player().presentationReady(), libraryPageWait);
        QTRY_VERIFY(!named(QStringLiteral("正在加载网页")) && !named(QStringLiteral("正在准备视频")));
        QVERIFY(!shownChild("pictureSurface"));
        QVERIFY(page()->isVisible());
        // A disabled parent would keep input from the page even while it is visible.
        QVERIFY(page()->parentItem()->isEnabled());
        // Progress may be empty until the page reports some. More than one second shows that the
        // clip runs and isn't just standing at its first frame.
        QTRY_VERIFY_WITH_TIMEOUT(m_media->player().progress() && m_media->player().progress()->seconds > 1,
                                 libraryPageWait);

        // A link away from the page is refused with a notice over it.
        QVERIFY(QMetaObject::invokeMethod(page()->findChild<QQuickItem *>(QStringLiteral("libraryWebView")),
                                          "runJavaScript",
                                          Q_ARG(QString, QStringLiteral("location.href = 'https://videos.example/away'"))));
        QTRY_VERIFY_WITH_TIMEOUT(named(QStringLiteral("此链接超出了家长指定的视频页面。")), libraryPageWait);

        // Resting lays the overlay over the page and keeps it.
        clickItem(*m_view, named(QStringLiteral("暂停播放")));
        QVERIFY(m_bench->player->resting());
        QTRY_VERIFY(shownChild("restOverlay"));
        // An allowed web site is taken out of the window on a rest; a library page stays under the
        // overlay.
        QVERIFY(root()->isAncestorOf(page()));
        QVERIFY(m_media->player().suspended());
        clickItem(*m_view, buttonsNamed(QStringLiteral("继续观看")).last());
        QTRY_VERIFY(!m_bench->player->resting());
        QTRY_VERIFY(!shownChild("restOverlay"));
        QVERIFY(!m_media->player().suspended());
        // Resuming must not bring the preparing surface back, as the page was already shown.
        QVERIFY(!named(QStringLiteral("正在准备视频")));
    }

    // The page loads but holds no video, so ready() comes true while the preparing surface stays
    // until the child uses the button.
    void aPageWhoseVideoDoesNotShowMayBeShownByHand()
    {
        watchPage(QStringLiteral("/watch/still"));
        QVERIFY(named(QStringLiteral("暂停播放")));
        QVERIFY(!named(QStringLiteral("结束观看")));
        QTRY_VERIFY_WITH_TIMEOUT(m_media->player().ready(), libraryPageWait);
        QTRY_VERIFY(named(QStringLiteral("正在准备视频")));
        // The button must not be there as soon as the preparing surface appears; it comes after a
        // delay, within the four seconds allowed below.
        QVERIFY(!named(QStringLiteral("显示网页播放器")));
        QTRY_VERIFY_WITH_TIMEOUT(named(QStringLiteral("显示网页播放器")), 4000);
        clickItem(*m_view, named(QStringLiteral("显示网页播放器")));
        // The click alone makes the presentation ready, at once and without any video on the page.
        QVERIFY(m_media->player().presentationReady());
        QTRY_VERIFY(!named(QStringLiteral("正在准备视频")));
        QVERIFY(!shownChild("pictureSurface"));
    }
};

KIVORA_REGISTER_TEST(RewardPlayerLibraryPageTest)
#include "RewardPlayerLibraryPageTest.moc"
