#include "Kivora/Map/MapAddress.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "tests/support/StandardMetaTypes.h"
#include "tests/support/TestRegistry.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kivora;

// The map site's address check and where the map address comes from.
class MapAddressTest : public QObject {
    Q_OBJECT

private slots:
    void isAllowed_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("mapAddress");
        QTest::addColumn<bool>("allowed");
        const QString site = QStringLiteral("https://map.baidu.com/");

        QTest::newRow("the root page") << "https://map.baidu.com/" << site << true;
        QTest::newRow("a path and query") << "https://map.baidu.com/search/x?wd=%E5%85%AC%E5%9B%AD#top" << site << true;
        QTest::newRow("a subdomain") << "https://api.map.baidu.com/tiles" << site << true;
        QTest::newRow("a deeper subdomain") << "https://a.b.map.baidu.com/" << site << true;
        QTest::newRow("another port") << "https://map.baidu.com:8443/" << site << true;
        QTest::newRow("user information before the map host") << "https://kid:pw@map.baidu.com/" << site << true;
        QTest::newRow("capital letters") << "https://MAP.Baidu.COM/Search" << site << true;
        QTest::newRow("capital letters in the scheme") << "HTTPS://map.baidu.com/" << site << true;
        QTest::newRow("map site written in capitals") << "https://map.baidu.com/" << "https://MAP.BAIDU.COM/" << true;

        QTest::newRow("no address") << "" << site << false;
        QTest::newRow("plain http") << "http://map.baidu.com/" << site << false;
        QTest::newRow("http subdomain") << "http://api.map.baidu.com/" << site << false;
        QTest::newRow("websocket") << "wss://map.baidu.com/" << site << false;
        QTest::newRow("ftp") << "ftp://map.baidu.com/" << site << false;
        QTest::newRow("javascript") << "javascript:location='https://map.baidu.com/'" << site << false;
        QTest::newRow("data") << "data:text/html,<a href=https://map.baidu.com/>x</a>" << site << false;
        QTest::newRow("file") << "file:///etc/passwd" << site << false;
        QTest::newRow("blob of the site") << "blob:https://map.baidu.com/1234" << site << false;
        QTest::newRow("about blank") << "about:blank" << site << false;
        QTest::newRow("https without a host") << "https:///path" << site << false;
        QTest::newRow("the parent domain") << "https://baidu.com/" << site << false;
        QTest::newRow("a sibling") << "https://www.baidu.com/" << site << false;
        QTest::newRow("map host followed by another domain") << "https://map.baidu.com.evil.com/" << site << false;
        QTest::newRow("map host as a label of another domain") << "https://map.baidu.com-evil.com/" << site << false;
        QTest::newRow("ends with the map host's text without a dot") << "https://evilmap.baidu.com/" << site << false;
        QTest::newRow("map host as user information") << "https://map.baidu.com@evil.com/" << site << false;
        QTest::newRow("map host and port as user information") << "https://map.baidu.com:443@evil.com/" << site << false;
        QTest::newRow("map host in the path") << "https://evil.com/map.baidu.com/" << site << false;
        QTest::newRow("map host in the query") << "https://evil.com/?next=https://map.baidu.com/" << site << false;
        QTest::newRow("trailing dot") << "https://map.baidu.com./" << site << false;
        QTest::newRow("Unicode look-alike of the map host") << "https://mаp.baidu.com/" << site << false;
        QTest::newRow("punycode look-alike of the map host") << "https://xn--mp-7kc.baidu.com/" << site << false;
        QTest::newRow("an IP address") << "https://220.181.38.148/" << site << false;
        QTest::newRow("no map host") << "https://map.baidu.com/" << "https:///" << false;
        QTest::newRow("empty map address") << "https://map.baidu.com/" << "" << false;

        // A map site with an internationalised name: both spellings are the same host.
        QTest::newRow("IDN site in Unicode") << "https://地图.例子.cn/" << "https://xn--wcs7d.xn--fsqu00a.cn/" << true;
        QTest::newRow("IDN site in punycode") << "https://xn--wcs7d.xn--fsqu00a.cn/" << "https://地图.例子.cn/" << true;
        QTest::newRow("IDN subdomain") << "https://a.地图.例子.cn/" << "https://地图.例子.cn/" << true;
        QTest::newRow("a local test site") << "https://127.0.0.1:4443/second" << "https://127.0.0.1:4443/" << true;
        QTest::newRow("another local host") << "https://localhost:4443/" << "https://127.0.0.1:4443/" << false;
    }

    void isAllowed()
    {
        QFETCH(QString, address);
        QFETCH(QString, mapAddress);
        QFETCH(bool, allowed);
        QCOMPARE(MapAddress::isAllowed(QUrl(address), QUrl(mapAddress)), allowed);
    }

    void testSite_data()
    {
        QTest::addColumn<std::optional<QString>>("address");
        QTest::addColumn<QString>("expected");
        const QString site = QString::fromLatin1(MapAddress::defaultAddress);
        QTest::newRow("none") << std::optional<QString>() << site;
        QTest::newRow("a local test site") << std::optional<QString>("https://127.0.0.1:4443/") << "https://127.0.0.1:4443/";
        QTest::newRow("plain http") << std::optional<QString>("http://127.0.0.1:4443/") << site;
        QTest::newRow("no host") << std::optional<QString>("https:///") << site;
        QTest::newRow("not an address") << std::optional<QString>("map baidu") << site;
        QTest::newRow("empty") << std::optional<QString>(QString()) << site;
    }

    void testSite()
    {
        QFETCH(std::optional<QString>, address);
        QFETCH(QString, expected);
        QCOMPARE(MapAddress::useForTests(address), QUrl(expected));
        QCOMPARE(MapAddress::current(), QUrl(expected));
        MapAddress::useForTests(std::nullopt);
    }

    // The settings file is the child's to edit: a map site named there changes nothing.
    void theSettingsFileNamesNoMapSite()
    {
        QTemporaryDir folder;
        UserDefaults defaults(folder.filePath(QStringLiteral("preferences.json")));
        QVERIFY(defaults.set(QStringLiteral("map.address"), QStringLiteral("https://games.example.org/")));
        QCOMPARE(MapAddress::current(), QUrl(QString::fromLatin1(MapAddress::defaultAddress)));
    }

    void theDefaultSiteIsTheRootPageOverHttps()
    {
        const QUrl site(QString::fromLatin1(MapAddress::defaultAddress));
        QCOMPARE(site.scheme(), QStringLiteral("https"));
        QCOMPARE(site.path(), QStringLiteral("/"));
        QVERIFY(MapAddress::isAllowed(site, site));
    }
};

KIVORA_REGISTER_TEST(MapAddressTest)
#include "MapAddressTest.moc"
