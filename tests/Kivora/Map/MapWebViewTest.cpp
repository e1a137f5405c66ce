#include "Kivora/Map/MapAddress.h"
#include "Kivora/Map/MapBrowserCoordinator.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/Kivora/Map/MapTestSite.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QWebEngineLoadingInfo>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

#include <signal.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_MapPlugin)

using namespace kivora;
using Domain = MapBrowserCoordinator::ErrorDomain;

// The coordinator is handed the engine's error domains as numbers.
static_assert(int(Domain::InternalErrorDomain) == int(QWebEngineLoadingInfo::InternalErrorDomain));
static_assert(int(Domain::CertificateErrorDomain) == int(QWebEngineLoadingInfo::CertificateErrorDomain));
static_assert(int(Domain::HttpStatusCodeDomain) == int(QWebEngineLoadingInfo::HttpStatusCodeDomain));

// As in the program: the web engine comes in after the application object exists.
[[maybe_unused]] static const bool mapWebViewSharesContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

namespace {

constexpr int mapPageWait = 30'000;

// The parent of process `pid`, from /proc; 0 when it cannot be read.
qint64 mapTestParentOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // "pid (name) state ppid ...": the name may hold spaces, so read after its last ')'.
    return text.mid(text.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
}

// The web engine's renderer processes started by this test process: the children of its
// zygotes.
QList<qint64> mapTestRenderers()
{
    QList<qint64> renderers;
    const qint64 self = QCoreApplication::applicationPid();
    QDirIterator entries(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        bool isNumber = false;
        const qint64 pid = entries.next().section(QLatin1Char('/'), -1).toLongLong(&isNumber);
        if (!isNumber)
            continue;
        // Renderers are forked by a zygote and keep its command line, so they are told
        // apart by their parent.
        QFile parentCommandLine(QStringLiteral("/proc/%1/cmdline").arg(mapTestParentOf(pid)));
        if (!parentCommandLine.open(QIODevice::ReadOnly) || !parentCommandLine.readAll().contains("--type=zygote"))
            continue;
        for (qint64 ancestor = mapTestParentOf(pid); ancestor > 1; ancestor = mapTestParentOf(ancestor)) {
            if (ancestor == self) {
                renderers.append(pid);
                break;
            }
        }
    }
    return renderers;
}

} // namespace

// The map page with the real web view in a real window, on an HTTPS site on 127.0.0.1
// named by the setting: what the page shows, what it refuses and how it recovers.
class MapWebViewTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    test::MapTestSite m_site;
    std::unique_ptr<QQuickView> m_window;

    QQuickItem *page() const { return m_window->rootObject(); }
    QQuickItem *webView() const { return page()->findChild<QQuickItem *>(QStringLiteral("mapWebView")); }
    QQuickItem *errorCard() const { return page()->findChild<QQuickItem *>(QStringLiteral("mapErrorCard")); }
    QString title() const { return webView() ? webView()->property("title").toString() : QString(); }
    QUrl url() const { return webView() ? webView()->property("url").toUrl() : QUrl(); }
    QString address(const char *path) const { return m_site.address(QStringLiteral("127.0.0.1"), QString::fromLatin1(path)); }
    QString otherHost(const char *path) const { return m_site.address(QStringLiteral("localhost"), QString::fromLatin1(path)); }
    bool errorShown() const { return errorCard() && errorCard()->isVisible(); }

    void runScript(const QString &script)
    {
        QVERIFY(QMetaObject::invokeMethod(webView(), "runJavaScript", Q_ARG(QString, script)));
    }

    // Waits until the map's root page is shown in a fresh window.
    void openMapPage()
    {
        m_window = std::make_unique<QQuickView>();
        m_window->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_window->setResizeMode(QQuickView::SizeRootObjectToView);
        m_window->resize(900, 700);
        m_window->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kivora/Map/BaiduMapPage.qml")));
        QVERIFY2(page(), qPrintable(m_window->errors().isEmpty() ? QString() : m_window->errors().first().toString()));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_COMPARE_WITH_TIMEOUT(title(), QStringLiteral("Map home"), mapPageWait);
        QCOMPARE(url(), QUrl(address("/")));
    }

    void navigateTo(const char *path, const char *expectedTitle)
    {
        runScript(QStringLiteral("location.href = '%1'").arg(address(path)));
        QTRY_COMPARE_WITH_TIMEOUT(title(), QString::fromLatin1(expectedTitle), mapPageWait);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QString error;
        QVERIFY2(m_site.prepare(m_home.path(), &error), qPrintable(error));
        QVERIFY(m_site.listen());
        // The web engine reads its trust store and keeps its downloads under this home.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        AppPaths::configure(false);
        QCOMPARE(MapAddress::useForTests(address("/")), QUrl(address("/")));
    }

    void init() { m_site.clearRequests(); }
    void cleanup() { m_window.reset(); }

    void cleanupTestCase() { MapAddress::useForTests(std::nullopt); }

    void showsTheSiteNamedByTheSetting()
    {
        openMapPage();
        QVERIFY(m_site.received("/"));
        QVERIFY(!errorShown());
        // The view fills the page.
        QCOMPARE(webView()->width(), page()->width());
        QCOMPARE(webView()->height(), page()->height());
    }

    void refusesWhatLeavesTheSite_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QByteArray>("requestedPath"); // what the site may see; empty: nothing
        const QString other = QStringLiteral("https://localhost:%1/other");
        QTest::newRow("another host") << QStringLiteral("location.href = '%1'").arg(other) << QByteArray();
        QTest::newRow("plain http on the map host") << QStringLiteral("location.href = 'http://127.0.0.1:%1/second'")
                                                    << QByteArray();
        QTest::newRow("a link to another host")
            << QStringLiteral("const a = document.createElement('a'); a.href = '%1'; document.body.appendChild(a); a.click()")
                   .arg(other)
            << QByteArray();
        QTest::newRow("a redirect to another host") << QStringLiteral("location.href = '/redirect-away'")
                                                    << QByteArray("/redirect-away");
        QTest::newRow("a new window on another host") << QStringLiteral("window.open('%1')").arg(other) << QByteArray();
        QTest::newRow("a link to another host in a new window")
            << QStringLiteral("const a = document.createElement('a'); a.href = '%1'; a.target = '_blank';"
                              " document.body.appendChild(a); a.click()")
                   .arg(other)
            << QByteArray();
        QTest::newRow("a download") << QStringLiteral("location.href = '/download'") << QByteArray("/download");
    }

    void refusesWhatLeavesTheSite()
    {
        QFETCH(QString, script);
        QFETCH(QByteArray, requestedPath);
        openMapPage();
        m_site.clearRequests();
        runScript(script.contains(QLatin1String("%1")) ? script.arg(m_site.port()) : script);
        if (!requestedPath.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(m_site.received(requestedPath), mapPageWait);
        QTest::qWait(1500);
        QCOMPARE(title(), QStringLiteral("Map home"));
        QCOMPARE(url(), QUrl(address("/")));
        QVERIFY(!m_site.receivedFromHost("localhost"));
        QVERIFY(!m_site.received("/second"));
        QVERIFY(!errorShown());
        QCOMPARE(QGuiApplication::topLevelWindows().size(), 1); // no second window was made
        QVERIFY(QDir(m_home.filePath(QStringLiteral("Downloads"))).entryList(QDir::Files).isEmpty());
        // The view still follows the site.
        navigateTo("/second", "Map second");
    }

    void aNewWindowOnTheSiteLoadsInTheSameView()
    {
        openMapPage();
        QQuickItem *view = webView();
        runScript(QStringLiteral("window.open('%1')").arg(address("/second")));
        QTRY_COMPARE_WITH_TIMEOUT(title(), QStringLiteral("Map second"), mapPageWait);
        QCOMPARE(webView(), view);
        QCOMPARE(url(), QUrl(address("/second")));
    }

    void framesLoadFromAnyHost()
    {
        openMapPage();
        navigateTo("/with-frame", "Map with frame");
        QTRY_VERIFY_WITH_TIMEOUT(m_site.receivedFromHost("localhost"), mapPageWait);
        QVERIFY(m_site.received("/frame"));
        QCOMPARE(url(), QUrl(address("/with-frame")));
    }

    // A failed load replaces the view with the error card; its button starts a new view at
    // the site's root page, not where the failure happened.
    void aFailedLoadShowsTheCardAndReloadStartsAgain()
    {
        openMapPage();
        navigateTo("/second", "Map second");
        runScript(QStringLiteral("location.href = '/broken'"));
        QTRY_VERIFY_WITH_TIMEOUT(errorShown(), mapPageWait);
        QVERIFY(!webView());
        const QObject *header = page()->findChild<QObject *>(QStringLiteral("mapErrorHeader"));
        QVERIFY(header);
        QCOMPARE(header->property("title").toString(), QStringLiteral("百度地图暂时无法打开"));
        QVERIFY2(header->property("subtitle").toString().startsWith(QStringLiteral("未能连接到服务器。")),
                 qPrintable(header->property("subtitle").toString()));

        m_site.clearRequests();
        QQuickItem *reload = page()->findChild<QQuickItem *>(QStringLiteral("mapReloadButton"));
        QVERIFY(reload);
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                          reload->mapToScene(QPointF(reload->width() / 2, reload->height() / 2)).toPoint());
        QTRY_COMPARE_WITH_TIMEOUT(title(), QStringLiteral("Map home"), mapPageWait);
        QCOMPARE(url(), QUrl(address("/")));
        QVERIFY(m_site.received("/"));
        QVERIFY(!errorShown());
    }

    // A site whose certificate nobody trusts is never shown: the card says why.
    void anUntrustedCertificateShowsTheCard()
    {
        test::MapTestSite untrusted;
        QString error;
        QVERIFY2(untrusted.prepare(m_home.path(), &error, test::MapTestSite::Trust::Nowhere), qPrintable(error));
        QVERIFY(untrusted.listen());
        MapAddress::useForTests(untrusted.address(QStringLiteral("127.0.0.1"), QStringLiteral("/")));
        m_window = std::make_unique<QQuickView>();
        m_window->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_window->setResizeMode(QQuickView::SizeRootObjectToView);
        m_window->resize(900, 700);
        m_window->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kivora/Map/BaiduMapPage.qml")));
        m_window->show();
        QTRY_VERIFY_WITH_TIMEOUT(errorShown(), mapPageWait);
        // The card keeps to its width, centred on the page.
        QCOMPARE(errorCard()->width(), 440.0);
        QCOMPARE(errorCard()->mapToScene(QPointF(errorCard()->width() / 2, 0)).x(), 450.0);
        // Beside the card the ground of whatever hosts the page shows, not a box of its own.
        QTRY_COMPARE(m_window->grabWindow().pixelColor(10, 10), m_window->color());
        MapAddress::useForTests(address("/"));
        const QObject *header = page()->findChild<QObject *>(QStringLiteral("mapErrorHeader"));
        QVERIFY(header);
        QVERIFY2(header->property("subtitle").toString().startsWith(QStringLiteral("此服务器的证书无效")),
                 qPrintable(header->property("subtitle").toString()));
        QVERIFY(untrusted.requests().isEmpty());
    }

    // The end of the web content process replaces the view with the card.
    void theEndOfTheContentProcessShowsTheCard()
    {
        openMapPage();
        const QList<qint64> renderers = mapTestRenderers();
        QVERIFY(!renderers.isEmpty());
        for (const qint64 renderer : renderers)
            QCOMPARE(::kill(pid_t(renderer), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(errorShown(), mapPageWait);
        const QObject *header = page()->findChild<QObject *>(QStringLiteral("mapErrorHeader"));
        QVERIFY(header);
        QCOMPARE(header->property("subtitle").toString(), QStringLiteral("地图页面已关闭，请重新加载。"));
    }

    // Nothing a child did survives a new view: each view has its own store.
    void aNewViewKeepsNoStorage()
    {
        openMapPage();
        runScript(QStringLiteral("document.cookie = 'visit=1; max-age=3600'; localStorage.setItem('visit', '1');"
                                 " document.title = document.cookie + '|' + localStorage.getItem('visit')"));
        QTRY_COMPARE_WITH_TIMEOUT(title(), QStringLiteral("visit=1|1"), mapPageWait);
        m_window.reset();
        openMapPage();
        runScript(QStringLiteral("document.title = 'cookie:' + document.cookie + '|' + localStorage.getItem('visit')"));
        QTRY_COMPARE_WITH_TIMEOUT(title(), QStringLiteral("cookie:|null"), mapPageWait);
    }
};

KIVORA_REGISTER_TEST(MapWebViewTest)
#include "MapWebViewTest.moc"
