#include "Kivora/Map/MapAddress.h"
#include "Kivora/Map/MapBrowserCoordinator.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/support/TestRegistry.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace kivora;
using Domain = MapBrowserCoordinator::ErrorDomain;

// What one map web view may do and which of its failures end it.
class MapBrowserCoordinatorTest : public QObject {
    Q_OBJECT

    const QUrl m_site{QStringLiteral("https://map.baidu.com/")};

private slots:
    void initTestCase() { AppPaths::configure(false); }

    void navigation_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("main frame on the site") << "https://map.baidu.com/place" << true << true;
        QTest::newRow("main frame on a subdomain") << "https://api.map.baidu.com/" << true << true;
        QTest::newRow("main frame over http") << "http://map.baidu.com/" << true << false;
        QTest::newRow("main frame on another host") << "https://www.example.com/" << true << false;
        QTest::newRow("main frame on a look-alike") << "https://map.baidu.com.example.com/" << true << false;
        QTest::newRow("main frame to a file") << "file:///home" << true << false;
        QTest::newRow("frame on another host") << "https://www.example.com/ad" << false << true;
        QTest::newRow("frame over http") << "http://www.example.com/ad" << false << true;
        QTest::newRow("frame without an address") << "" << false << true;
    }

    void navigation()
    {
        QFETCH(QString, address);
        QFETCH(bool, mainFrame);
        QFETCH(bool, allowed);
        MapBrowserCoordinator coordinator(m_site);
        QCOMPARE(coordinator.allowsNavigation(QUrl(address), mainFrame), allowed);
    }

    void newWindow_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("on the site") << "https://map.baidu.com/route" << true;
        QTest::newRow("on a subdomain") << "https://m.map.baidu.com/" << true;
        QTest::newRow("on another host") << "https://www.example.com/" << false;
        QTest::newRow("over http") << "http://map.baidu.com/" << false;
        QTest::newRow("without an address") << "" << false;
    }

    void newWindow()
    {
        QFETCH(QString, address);
        QFETCH(bool, inPlace);
        MapBrowserCoordinator coordinator(m_site);
        QCOMPARE(coordinator.loadsNewWindowInPlace(QUrl(address)), inPlace);
    }

    void loadFailed_data()
    {
        QTest::addColumn<Domain>("domain");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("engineText");
        QTest::addColumn<QString>("shown"); // empty: no failure
        QTest::newRow("cancelled") << Domain::InternalErrorDomain << -3 << "ERR_ABORTED" << "";
        QTest::newRow("HTTP error status, shown as a page") << Domain::HttpStatusCodeDomain << 404 << "Not Found" << "";
        QTest::newRow("other internal error") << Domain::InternalErrorDomain << -2 << "ERR_FAILED"
                                              << "网页加载失败。";
        QTest::newRow("blocked by the client is not a cancellation")
            << Domain::InternalErrorDomain << -20 << "ERR_BLOCKED_BY_CLIENT" << "网页加载失败。";
        QTest::newRow("offline") << Domain::ConnectionErrorDomain << -106 << "ERR_INTERNET_DISCONNECTED"
                                 << "似乎已断开与互联网的连接。";
        QTest::newRow("refused") << Domain::ConnectionErrorDomain << -102 << "ERR_CONNECTION_REFUSED"
                                 << "未能连接到服务器。";
        QTest::newRow("empty response") << Domain::HttpErrorDomain << -324 << "ERR_EMPTY_RESPONSE"
                                        << "未能连接到服务器。";
        QTest::newRow("connection timed out") << Domain::ConnectionErrorDomain << -118 << "ERR_CONNECTION_TIMED_OUT"
                                              << "请求超时。";
        QTest::newRow("name not resolved") << Domain::ConnectionErrorDomain << -105 << "ERR_NAME_NOT_RESOLVED"
                                           << "未能找到使用指定主机名的服务器。";
        QTest::newRow("DNS") << Domain::DnsErrorDomain << -806 << "" << "未能找到使用指定主机名的服务器。";
        QTest::newRow("certificate") << Domain::CertificateErrorDomain << -202 << "ERR_CERT_AUTHORITY_INVALID"
                                     << "此服务器的证书无效，无法安全地连接。";
        QTest::newRow("other connection error") << Domain::ConnectionErrorDomain << -137 << ""
                                                << "未能连接到服务器。";
    }

    void loadFailed()
    {
        QFETCH(Domain, domain);
        QFETCH(int, code);
        QFETCH(QString, engineText);
        QFETCH(QString, shown);
        MapBrowserCoordinator coordinator(m_site);
        QSignalSpy failures(&coordinator, &MapBrowserCoordinator::failure);
        // The card shows only the sentence; the engine's name of the error is logged.
        if (!shown.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("failed to load: .* %1 \\\"%2\\\"$")
                                                                      .arg(code)
                                                                      .arg(engineText)));
        coordinator.loadFailed(domain, code, engineText);
        if (shown.isEmpty()) {
            QCOMPARE(failures.size(), 0);
            return;
        }
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.at(0).at(0).toString(), shown);
    }

    void theEndOfTheContentProcessAndATimeoutAreFailures()
    {
        MapBrowserCoordinator coordinator(m_site);
        QSignalSpy failures(&coordinator, &MapBrowserCoordinator::failure);
        coordinator.contentProcessEnded();
        coordinator.loadTimedOut();
        QCOMPARE(failures.size(), 2);
        QCOMPARE(failures.at(0).at(0).toString(), QStringLiteral("地图页面已关闭，请重新加载。"));
        QCOMPARE(failures.at(1).at(0).toString(), QStringLiteral("请求超时。"));
        QCOMPARE(coordinator.loadTimeout(), 60'000);
    }

    // A view made by QML reads the current site each time, so a reload starts at the site's
    // root page.
    void aNewCoordinatorReadsTheCurrentSite()
    {
        MapAddress::useForTests(std::nullopt);
        QCOMPARE(MapBrowserCoordinator().mapAddress(), QUrl(QString::fromLatin1(MapAddress::defaultAddress)));
        MapAddress::useForTests(QStringLiteral("https://127.0.0.1:4443/"));
        MapBrowserCoordinator local;
        QCOMPARE(local.mapAddress(), QUrl(QStringLiteral("https://127.0.0.1:4443/")));
        QVERIFY(local.allowsNavigation(QUrl(QStringLiteral("https://127.0.0.1:4443/x")), true));
        QVERIFY(!local.allowsNavigation(QUrl(QStringLiteral("https://map.baidu.com/")), true));
        MapAddress::useForTests(std::nullopt);
    }
};

KIVORA_REGISTER_TEST(MapBrowserCoordinatorTest)
#include "MapBrowserCoordinatorTest.moc"
