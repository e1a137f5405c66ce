#include "tests/KivoraCore/Wallet/WalletSamples.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

VideoEntry site(const QStringList &hosts, const QString &pathPrefix = {})
{
    return {uuid("11111111-2222-4333-8444-555555555555"), QStringLiteral("哔哩哔哩"),
            QStringLiteral("https://www.bilibili.com/"), hosts, pathPrefix};
}

VideoEntry legacy(const char *id, const char *url, const char *pathPrefix = "")
{
    return {uuid(id), QStringLiteral("旧站点"), QString::fromUtf8(url), {QStringLiteral("bilibili.com")},
            QString::fromUtf8(pathPrefix)};
}

} // namespace

class VideoEntryTest : public QObject {
    Q_OBJECT

private slots:
    void acceptableAddresses_data()
    {
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<QString>("pathPrefix");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");

        const QStringList bili{QStringLiteral("bilibili.com")};
        const auto row = [&](const char *name, const char *address, bool accepted) {
            QTest::newRow(name) << bili << QString() << QString::fromUtf8(address) << accepted;
        };
        row("the domain itself", "https://bilibili.com/video/1", true);
        row("a host below it", "https://www.bilibili.com/", true);
        row("a host two levels below", "https://a.b.bilibili.com/x", true);
        row("host in capitals", "https://WWW.BILIBILI.COM/x", true);
        row("scheme in capitals", "HTTPS://www.bilibili.com/", true);
        row("no path at all", "https://www.bilibili.com", true);
        row("query and fragment", "https://www.bilibili.com/v?x=../..#/..", true);
        row("explicit port 443", "https://www.bilibili.com:443/", true);
        row("repeated slashes", "https://www.bilibili.com//video//1", true);

        row("same tail without a dot", "https://evilbilibili.com/", false);
        row("allowed name as a subdomain of another", "https://bilibili.com.evil.com/", false);
        row("allowed name as user part", "https://www.bilibili.com@evil.com/", false);
        row("backslash before the at sign", "https://evil.com\\@www.bilibili.com/", false);
        row("allowed name in the query", "https://evil.com/?u=https://www.bilibili.com/", false);
        row("allowed name in the path", "https://evil.com/www.bilibili.com/", false);
        row("escaped dot joining another domain", "https://bilibili.com%2eevil.com/", false);
        row("trailing dot", "https://www.bilibili.com./", false);
        row("look-alike letter", "https://www.bіlibili.com/", false);
        row("no host", "https:///www.bilibili.com/", false);
        row("relative address", "/video/1", false);
        row("empty address", "", false);

        row("plain http", "http://www.bilibili.com/", false);
        row("websocket", "wss://www.bilibili.com/", false);
        row("file", "file://www.bilibili.com/etc/passwd", false);
        row("script", "javascript:alert(1)//www.bilibili.com", false);
        row("port 80", "https://www.bilibili.com:80/", false);
        row("port 8443", "https://www.bilibili.com:8443/", false);
        row("user", "https://kid@www.bilibili.com/", false);
        row("user and password", "https://kid:secret@www.bilibili.com/", false);
        row("empty user part", "https://@www.bilibili.com/", false);
        row("empty password part", "https://:@www.bilibili.com/", false);

        row("dot piece", "https://www.bilibili.com/a/./b", false);
        row("dot-dot piece", "https://www.bilibili.com/a/../b", false);
        row("escaped dot-dot piece", "https://www.bilibili.com/a/%2e%2e/b", false);
        row("escaped slash and dot-dot", "https://www.bilibili.com/a%2f..%2fb", false);
        row("dots inside a name", "https://www.bilibili.com/a..b/c.d", true);
        row("escaped backslash", "https://www.bilibili.com/a%5Cb", false);
        row("escaped percent sign", "https://www.bilibili.com/a%25b", false);

        const auto prefixRow = [&](const char *name, const char *prefix, const char *path, bool accepted) {
            QTest::newRow(name) << bili << QString::fromLatin1(prefix)
                                << QStringLiteral("https://www.bilibili.com") + QString::fromLatin1(path) << accepted;
        };
        for (const char *prefix : {"/kids/", "kids/", "/kids", "kids", "//kids//"}) {
            QTest::addRow("prefix %s: itself", prefix) << bili << QString::fromLatin1(prefix)
                                                       << QStringLiteral("https://www.bilibili.com/kids") << true;
            QTest::addRow("prefix %s: below", prefix) << bili << QString::fromLatin1(prefix)
                                                      << QStringLiteral("https://www.bilibili.com/kids/a/b") << true;
            QTest::addRow("prefix %s: longer name", prefix) << bili << QString::fromLatin1(prefix)
                                                            << QStringLiteral("https://www.bilibili.com/kidsx") << false;
            QTest::addRow("prefix %s: root", prefix) << bili << QString::fromLatin1(prefix)
                                                     << QStringLiteral("https://www.bilibili.com/") << false;
        }
        prefixRow("prefix with a trailing slash in the path", "kids", "/kids/", true);
        prefixRow("prefix and no path", "kids", "", false);
        prefixRow("prefix in other letter case", "kids", "/Kids/a", false);
        prefixRow("prefix deeper in the path", "kids", "/other/kids", false);
        prefixRow("two-level prefix, below", "a/b", "/a/b/c", true);
        prefixRow("two-level prefix, longer name", "a/b", "/a/bc", false);
        prefixRow("prefix, then dot-dot out of it", "kids", "/kids/../adult", false);
        prefixRow("prefix only of slashes", "///", "/anything", true);

        const QStringList twoSites{QStringLiteral("bilibili.com"), QStringLiteral("hdslb.com")};
        QTest::newRow("extra host") << twoSites << QString() << QStringLiteral("https://i0.hdslb.com/bfs/1.jpg") << true;
        QTest::newRow("extra host's look-alike") << twoSites << QString() << QStringLiteral("https://hdslb.com.cn/") << false;
        QTest::newRow("allowed host in capitals") << QStringList{QStringLiteral("BiliBili.com")} << QString()
                                                  << QStringLiteral("https://www.bilibili.com/") << true;
        QTest::newRow("no hosts at all") << QStringList() << QString() << QStringLiteral("https://www.bilibili.com/")
                                         << false;
        QTest::newRow("an empty host admits nothing") << QStringList{QString()} << QString()
                                                      << QStringLiteral("https://evil.com./") << false;
        QTest::newRow("internationalised host") << QStringList{QStringLiteral("xn--fiqs8s.cn")} << QString()
                                                << QStringLiteral("https://www.中国.cn/") << true;
    }

    void acceptableAddresses()
    {
        QFETCH(QStringList, hosts);
        QFETCH(QString, pathPrefix);
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        QCOMPARE(site(hosts, pathPrefix).isAcceptableURL(QUrl(address)), accepted);
    }

    void wellFormedEntries_data()
    {
        QTest::addColumn<VideoEntry>("entry");
        QTest::addColumn<bool>("valid");

        const VideoEntry good = site({QStringLiteral("bilibili.com")});
        const auto changed = [&](const char *name, auto change, bool valid) {
            VideoEntry entry = good;
            change(entry);
            QTest::newRow(name) << entry << valid;
        };
        changed("the default form", [](VideoEntry &) {}, true);
        changed("its own host as host", [](VideoEntry &e) { e.hosts = {QStringLiteral("www.bilibili.com")}; }, true);
        changed("a second host", [](VideoEntry &e) { e.hosts.append(QStringLiteral("hdslb.com")); }, true);
        changed("punycode label", [](VideoEntry &e) { e.hosts.append(QStringLiteral("xn--fiqs8s.cn")); }, true);
        changed("blank name", [](VideoEntry &e) { e.name = QStringLiteral(" \n\t"); }, false);
        changed("no hosts", [](VideoEntry &e) { e.hosts.clear(); }, false);
        changed("host with a capital", [](VideoEntry &e) { e.hosts = {QStringLiteral("Bilibili.com")}; }, false);
        for (const char *host : {"bilibili", "bilibili..com", ".bilibili.com", "bilibili.com.", "-bili.com", "bili-.com",
                                 "bili_bili.com", "bili bili.com", "中国.cn"}) {
            VideoEntry entry = good;
            entry.hosts.append(QString::fromUtf8(host));
            QTest::addRow("host %s", host) << entry << false;
        }
        changed("start page on another site", [](VideoEntry &e) { e.url = QStringLiteral("https://www.example.org/"); },
                false);
        changed("start page over http", [](VideoEntry &e) { e.url = QStringLiteral("http://www.bilibili.com/"); }, false);
        changed("start page outside the prefix", [](VideoEntry &e) { e.pathPrefix = QStringLiteral("kids"); }, false);
        changed("start page inside the prefix", [](VideoEntry &e) {
            e.pathPrefix = QStringLiteral("kids");
            e.url = QStringLiteral("https://www.bilibili.com/kids/");
        }, true);
        changed("start page that is no address", [](VideoEntry &e) { e.url = QStringLiteral("https://www.bili bili.com/"); },
                false);
    }

    void wellFormedEntries()
    {
        QFETCH(VideoEntry, entry);
        QFETCH(bool, valid);
        QCOMPARE(entry.isValid(), valid);
    }

    void defaultSite()
    {
        const VideoEntry &site = VideoEntry::defaultSite();
        QCOMPARE(&site, &VideoEntry::defaultSite());
        QCOMPARE(site.id, uuid("23D31A1E-725A-481B-BDCF-3BC2649D39A5"));
        QCOMPARE(site.name, QStringLiteral("哔哩哔哩"));
        const QUrl url(site.url);
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QCOMPARE(url.path(), QStringLiteral("/"));
        QCOMPARE(site.hosts, QStringList{url.host().section(u'.', 1)});
        QVERIFY(site.pathPrefix.isEmpty());
        QVERIFY(site.isValid());
        QVERIFY(site.isDefaultSiteRoot());
    }

    void createdEntriesGetNewIDs()
    {
        const VideoEntry a = VideoEntry::create(QStringLiteral("A"), QStringLiteral("https://a.example.org/"),
                                                {QStringLiteral("example.org")}, QStringLiteral("kids"));
        const VideoEntry b = VideoEntry::create(a.name, a.url, a.hosts, a.pathPrefix);
        QVERIFY(!a.id.isNull() && a.id != b.id);
        QCOMPARE(a.pathPrefix, QStringLiteral("kids"));
    }

    void addressTextIsKeptAsWritten()
    {
        VideoEntry entry = site({QStringLiteral("bilibili.com")});
        entry.url = QStringLiteral("HTTPS://WWW.BiliBili.com:443/a/%7Ekids/");
        const QJsonObject json = entry.toJson().toObject();
        QCOMPARE(json.value(QStringLiteral("url")).toString(), entry.url);
        QVERIFY(VideoEntry::fromJson(json) == entry);
    }

    void addressThatIsNoAddressFailsTheEntry_data()
    {
        QTest::addColumn<QJsonValue>("url");
        QTest::newRow("empty") << QJsonValue(QString());
        QTest::newRow("space in the host") << QJsonValue(QStringLiteral("https://www.bili bili.com/"));
        QTest::newRow("open bracket") << QJsonValue(QStringLiteral("https://[::1/"));
        QTest::newRow("number") << QJsonValue(5);
    }

    void addressThatIsNoAddressFailsTheEntry()
    {
        QFETCH(QJsonValue, url);
        const QJsonObject json = with(sampleSite().toJson().toObject(), QStringLiteral("url"), url);
        QVERIFY_THROWS_EXCEPTION(DecodingError, VideoEntry::fromJson(json));
    }

    void sitesInForce_data()
    {
        QTest::addColumn<std::optional<QList<VideoEntry>>>("videoSites");
        QTest::addColumn<std::optional<QList<VideoEntry>>>("legacyEntries");
        QTest::addColumn<QList<VideoEntry>>("expected");

        using Sites = std::optional<QList<VideoEntry>>;
        const VideoEntry other = sampleSite();
        const VideoEntry root = legacy("00000000-0000-4000-8000-000000000001", "https://www.bilibili.com/");
        const VideoEntry bareRoot = legacy("00000000-0000-4000-8000-000000000002", "https://www.bilibili.com");
        const VideoEntry kids = legacy("00000000-0000-4000-8000-000000000003", "https://www.bilibili.com/kids/", "kids");
        const VideoEntry capitals = legacy("00000000-0000-4000-8000-000000000004", "https://WWW.BILIBILI.COM/");
        const VideoEntry deeper = legacy("00000000-0000-4000-8000-000000000005", "https://www.bilibili.com/v/");
        const VideoEntry defaultSite = VideoEntry::defaultSite();

        QTest::newRow("site list present and empty") << Sites(QList<VideoEntry>()) << Sites({other}) << QList<VideoEntry>();
        QTest::newRow("site list present") << Sites({other}) << Sites({root}) << QList<VideoEntry>{other};
        QTest::newRow("neither list") << Sites() << Sites() << QList<VideoEntry>{defaultSite};
        QTest::newRow("legacy list empty") << Sites() << Sites(QList<VideoEntry>()) << QList<VideoEntry>{defaultSite};
        QTest::newRow("legacy list with the root") << Sites() << Sites({other, root}) << QList<VideoEntry>{other, root};
        QTest::newRow("legacy root without a path") << Sites() << Sites({bareRoot}) << QList<VideoEntry>{bareRoot};
        QTest::newRow("legacy list of other sites") << Sites() << Sites({other}) << QList<VideoEntry>{defaultSite, other};
        QTest::newRow("legacy entry with a prefix") << Sites() << Sites({kids}) << QList<VideoEntry>{defaultSite, kids};
        QTest::newRow("legacy entry with a path") << Sites() << Sites({deeper}) << QList<VideoEntry>{defaultSite, deeper};
        QTest::newRow("legacy host written otherwise")
            << Sites() << Sites({capitals}) << QList<VideoEntry>{defaultSite, capitals};
    }

    void sitesInForce()
    {
        QFETCH(std::optional<QList<VideoEntry>>, videoSites);
        QFETCH(std::optional<QList<VideoEntry>>, legacyEntries);
        QFETCH(QList<VideoEntry>, expected);
        RewardRules rules;
        rules.videoSites = videoSites;
        rules.legacyEntries = legacyEntries;
        QVERIFY(rules.allowedSites() == expected);
    }

    void writingTheSitesReplacesTheLegacyList()
    {
        RewardRules rules;
        rules.videoSites.reset();
        rules.legacyEntries = QList<VideoEntry>{sampleSite()};
        QList<VideoEntry> sites = rules.allowedSites();
        sites.removeFirst();
        rules.setAllowedSites(sites);
        QCOMPARE(rules.legacyEntries, std::nullopt);
        QVERIFY(rules.videoSites == QList<VideoEntry>{sampleSite()});
        QVERIFY(rules.allowedSites() == QList<VideoEntry>{sampleSite()});
    }
};

KIVORA_REGISTER_TEST(VideoEntryTest)
#include "VideoEntryTest.moc"
