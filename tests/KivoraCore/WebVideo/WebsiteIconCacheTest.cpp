/*
 * Runs the icon cache against sites played on this machine, from the request to the stored file.
 * initTestCase() starts the sites, makes Qt trust their authority and points the network manager
 * at them as its proxy; each test then sets answers and asks through iconOf(). The sites, their
 * request list, the folder and the clock last for the whole run while the cache object is new for
 * each test, so tests that download use hosts of their own.
 */
#include "KivoraCore/WebVideo/WebsiteIconCache.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "tests/KivoraCore/WebVideo/AwaitResult.h"
#include "tests/KivoraCore/WebVideo/ProxiedTestSites.h"
#include "tests/support/TestRegistry.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;

namespace {

using Sites = test::ProxiedTestSites;

QByteArray iconPicture(int width, int height, const char *format = "PNG")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Decoding strictly as PNG also checks the format the cache returns. No icon gives an invalid
// size, which matches none of the expected ones.
QSize pictureSize(const std::optional<QByteArray> &png)
{
    return png ? QImage::fromData(*png, "PNG").size() : QSize();
}

QByteArray pageWithHead(const QByteArray &head)
{
    return Sites::file("text/html", "<!doctype html><html><head>" + head + "</head><body>hi</body></html>");
}

} // namespace

// Site icons found on sites played on 127.0.0.1, kept in a cache folder per host.
class WebsiteIconCacheTest : public QObject {
    Q_OBJECT

    Sites m_sites;
    // The process-wide TLS settings from before the tests, put back in cleanupTestCase().
    QSslConfiguration m_defaultTLS;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QTemporaryDir m_folder;
    std::unique_ptr<WebsiteIconCache> m_cache;
    ManualClock m_clock;

    std::optional<QByteArray> iconOf(const QString &address)
    {
        return test::awaitResult(m_cache->icon(QUrl(address)));
    }
    // The slash ends the host name, so a host that merely begins with the same letters is not
    // counted.
    qsizetype requestsTo(const QByteArray &host) const
    {
        return std::count_if(m_sites.requests().begin(), m_sites.requests().end(),
                             [&](const QByteArray &request) { return request.startsWith(host + '/'); });
    }

private slots:
    void initTestCase()
    {
        QString error;
        // The certificate is made for these names only; a test with a new host needs its name
        // here, or the TLS connection fails.
        const QStringList hosts{QStringLiteral("root.example"),        QStringLiteral("links.example"),
                                QStringLiteral("redirect.example"),    QStringLiteral("big1048576.example"),
                                QStringLiteral("big1048577.example"),  QStringLiteral("late.example"),
                                QStringLiteral("early.example"),       QStringLiteral("missing.example"),
                                QStringLiteral("shared.example")};
        QVERIFY2(m_sites.prepare(hosts, &error), qPrintable(error));
        // Port 0 lets the system choose a free port, which is why the proxy below is set after
        // listening and reads serverPort().
        QVERIFY(m_sites.listen(QHostAddress::LocalHost, 0));
        m_defaultTLS = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = m_defaultTLS;
        trusting.addCaCertificate(m_sites.authority());
        // Requests that bring no TLS settings of their own use this default, so the test authority
        // has to be added here.
        QSslConfiguration::setDefaultConfiguration(trusting);
        m_network = std::make_unique<QNetworkAccessManager>();
        // For an https address Qt sends the proxy a CONNECT with the host name, so the .example
        // names never need to be resolved.
        m_network->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_sites.serverPort()));
        Clock::setCurrent(&m_clock);
    }
    void cleanupTestCase()
    {
        Clock::setCurrent(nullptr);
        m_network.reset();
        QSslConfiguration::setDefaultConfiguration(m_defaultTLS);
    }
    void init()
    {
        m_cache = std::make_unique<WebsiteIconCache>(m_folder.filePath(QStringLiteral("WebsiteIcons")), m_network.get());
    }

    void onlyHTTPSAddressesWithAHostAreAsked()
    {
        for (const QString &address : {QStringLiteral("http://a.example/"), QStringLiteral("HTTPS://a.example/"),
                                       QStringLiteral("https:///path")})
            QVERIFY(!iconOf(address));
        // The list covers the whole run, so this test has to stay ahead of those that download. Qt
        // Test runs the slots in the order of their declaration.
        QCOMPARE(m_sites.requests().size(), 0);
    }

    void theRootIconIsReducedAndKeptPerHost()
    {
        m_sites.answer("root.example", "/favicon.ico", Sites::file("image/png", iconPicture(200, 100)));
        // The longer side is brought down to 96 and the shape is kept: 200 x 100 times 0.48 gives
        // 96 x 48.
        QCOMPARE(pictureSize(iconOf(QStringLiteral("https://root.example/some/page"))), QSize(96, 48));
        QVERIFY(QFile::exists(m_folder.filePath(QStringLiteral("WebsiteIcons/root.example.png"))));
        // From the cache file, for any letter case of the host, without another download.
        const qsizetype before = m_sites.requests().size();
        QCOMPARE(pictureSize(iconOf(QStringLiteral("https://ROOT.example/"))), QSize(96, 48));
        QCOMPARE(m_sites.requests().size(), before);
    }

    void theFirstIconLinkOfTheHeadIsUsed()
    {
        m_sites.answer("links.example", "/", pageWithHead(
            "<link rel=\"apple-touch-icon-precomposed\" href=\"/wrong.png\">"
            "<link rel=\"stylesheet\" href=\"/style.css\">"
            "<base href=\"https://links.example/assets/\">"
            "<link rel=\"Shortcut Icon\" href=\"icon.png\">"
            "<link rel=\"icon\" href=\"/second.png\">"));
        m_sites.answer("links.example", "/wrong.png", Sites::file("image/png", iconPicture(20, 20)));
        m_sites.answer("links.example", "/assets/icon.png", Sites::file("image/png", iconPicture(40, 40)));
        // The pictures differ in size, so 40 x 40 proves which one was taken; /favicon.ico has no
        // answer on this host.
        QCOMPARE(pictureSize(iconOf(QStringLiteral("https://links.example/"))), QSize(40, 40));
        QVERIFY(!m_sites.requests().contains("links.example/wrong.png"));
        QVERIFY(!m_sites.requests().contains("links.example/second.png"));
    }

    void anInsecureRedirectIsRefused()
    {
        // The link itself is https and only its redirect leads to plain http. The host has no
        // other icon to fall back on.
        m_sites.answer("redirect.example", "/", pageWithHead("<link rel=\"icon\" href=\"/moved.png\">"));
        m_sites.answer("redirect.example", "/moved.png", Sites::redirect("http://redirect.example/plain.png"));
        QVERIFY(!iconOf(QStringLiteral("https://redirect.example/")));
    }

    void imagesUpToTheLimitAreTaken_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("taken");
        // The limit is 1024 x 1024 = 1,048,576 bytes, and that size is still accepted.
        QTest::newRow("exactly the limit") << qsizetype(1'048'576) << true;
        QTest::newRow("one byte more") << qsizetype(1'048'577) << false;
    }
    void imagesUpToTheLimitAreTaken()
    {
        QFETCH(qsizetype, size);
        QFETCH(bool, taken);
        QByteArray picture = iconPicture(30, 30);
        // PNG readers stop at the end of the image, so the added zeros change the size of the
        // download but not the picture.
        picture.append(QByteArray(size - picture.size(), '\0'));
        // The size is part of the host name, so a new row also needs its host in initTestCase().
        const QByteArray host = "big" + QByteArray::number(size) + ".example";
        m_sites.answer(host, "/favicon.ico", Sites::file("image/png", picture));
        QCOMPARE(iconOf(QStringLiteral("https://") + QString::fromLatin1(host) + u'/').has_value(), taken);
    }

    void aLongPageIsReadFromItsBeginning()
    {
        // 200,000 characters push whatever follows past the part of the page that is read. The
        // early page is just as long, which shows that a long page is cut and not refused.
        const QByteArray filler = "<meta name=\"filler\" content=\"" + QByteArray(200'000, 'x') + "\">";
        m_sites.answer("late.example", "/", pageWithHead(filler + "<link rel=\"icon\" href=\"/late.png\">"));
        m_sites.answer("late.example", "/late.png", Sites::file("image/png", iconPicture(20, 20)));
        m_sites.answer("early.example", "/", pageWithHead("<link rel=\"icon\" href=\"/early.png\">" + filler));
        m_sites.answer("early.example", "/early.png", Sites::file("image/png", iconPicture(20, 20)));
        QVERIFY(!iconOf(QStringLiteral("https://late.example/")));
        QVERIFY(iconOf(QStringLiteral("https://early.example/")));
    }

    void aFailedHostWaitsFiveMinutes()
    {
        QVERIFY(!iconOf(QStringLiteral("https://missing.example/")));
        const qsizetype tried = requestsTo("missing.example");
        // Makes sure the first attempt reached the site; otherwise the equal counts below would
        // prove nothing.
        QVERIFY(tried > 0);
        QVERIFY(!iconOf(QStringLiteral("https://missing.example/")));
        // The clock has not moved, so the failure is remembered and the site is not asked again.
        QCOMPARE(requestsTo("missing.example"), tried);
        // 301 seconds is one more than the five minutes of waiting.
        m_clock.advance(301);
        // The picture is a BMP under an icon type, so this also covers input that is not PNG.
        m_sites.answer("missing.example", "/favicon.ico", Sites::file("image/x-icon", iconPicture(16, 16, "BMP")));
        QVERIFY(iconOf(QStringLiteral("https://missing.example/")));
    }

    void askersOfOneHostShareOneDownload()
    {
        m_sites.answer("shared.example", "/favicon.ico", Sites::file("image/png", iconPicture(16, 16)));
        // Both tasks are started before either is awaited, so the second asks while the first is
        // still under way. The paths differ and only the host is the same.
        QCoro::Task<std::optional<QByteArray>> first = m_cache->icon(QUrl(QStringLiteral("https://shared.example/a")));
        QCoro::Task<std::optional<QByteArray>> second = m_cache->icon(QUrl(QStringLiteral("https://shared.example/b")));
        QVERIFY(test::awaitResult(std::move(first)));
        QVERIFY(test::awaitResult(std::move(second)));
        // One request in all also means that the page is not fetched when /favicon.ico supplies a
        // picture.
        QCOMPARE(requestsTo("shared.example"), 1);
    }
};

KIVORA_REGISTER_TEST(WebsiteIconCacheTest)
#include "WebsiteIconCacheTest.moc"
