/*
 * Checks how feed bytes become releases and how the one to offer is picked from them. Parsing is
 * tried on a complete document and on a table of broken ones, each of which must raise
 * UpdateFeedError instead of returning a partial list. The choice of the newest release is tested
 * on lists built by hand, so those cases don't depend on the parser.
 */
#include "Kivora/AppShell/UpdateFeed.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;

namespace {

// Handed to parse beside the bytes. Its HTTPS scheme matters to the row whose page is plain HTTP,
// and good pages in the table use HTTPS for the same reason.
const QUrl httpsFeed(QStringLiteral("https://kivora.veltrin.com/updates/feed.json"));

} // namespace

class UpdateFeedTest : public QObject {
    Q_OBJECT

private slots:
    void readsEveryFieldOfARelease()
    {
        // The unknown keys "extra" and "future" are there on purpose: a feed may carry more than
        // the parser knows and must still be read.
        const QByteArray json = "{\"format\": 1, \"extra\": true, \"releases\": ["
            "            {\"version\": \"1.4.0\", \"build\": \"140\", \"published\": \"2025-03-01\", \"notes\": \"新增夜读主题。\","
            "             \"page\": \"https://kivora.veltrin.com/zh-cn/download/\", \"future\": [1, 2]}]}";
        const auto releases = UpdateFeed::parse(json, httpsFeed);
        QCOMPARE(releases.size(), size_t(1));
        const UpdateRelease &release = releases.front();
        QCOMPARE(release.version, QVersionNumber(1, 4, 0));
        QCOMPARE(release.versionText, QStringLiteral("1.4.0"));
        QCOMPARE(release.build, QStringLiteral("140"));
        QCOMPARE(release.published, QDate(2025, 3, 1));
        QCOMPARE(release.notes, QStringLiteral("新增夜读主题。"));
        QCOMPARE(release.page, QUrl(QStringLiteral("https://kivora.veltrin.com/zh-cn/download/")));
    }

    // Rows that carry a release object keep the rest of it valid, so the named defect is what has
    // to cause the rejection. A new row should do the same, or it may pass for another reason.
    void rejectsABadFeedAsAWhole_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("not JSON") << QByteArray("<rss/>");
        QTest::newRow("an array") << QByteArray("[]");
        QTest::newRow("no format") << QByteArray("{\"releases\": []}");
        QTest::newRow("format 2") << QByteArray("{\"format\": 2, \"releases\": []}");
        QTest::newRow("releases not a list") << QByteArray("{\"format\": 1, \"releases\": {}}");
        QTest::newRow("release not an object") << QByteArray("{\"format\": 1, \"releases\": [\"1.0\"]}");
        QTest::newRow("version missing") << QByteArray("{\"format\": 1, \"releases\": [{\"page\": \"https://a.example/\"}]}");
        // QVersionNumber::fromString alone would read "1.2-beta" as 1.2 and stop at the suffix, so
        // parsing has to notice the leftover text.
        QTest::newRow("version with a suffix")
            << QByteArray("{\"format\": 1, \"releases\": [{\"version\": \"1.2-beta\", \"page\": \"https://a.example/\"}]}");
        QTest::newRow("version a number")
            << QByteArray("{\"format\": 1, \"releases\": [{\"version\": 2, \"page\": \"https://a.example/\"}]}");
        QTest::newRow("page missing") << QByteArray("{\"format\": 1, \"releases\": [{\"version\": \"1.2\"}]}");
        QTest::newRow("page not a web address")
            << QByteArray("{\"format\": 1, \"releases\": [{\"version\": \"1.2\", \"page\": \"file:///tmp/kivora\"}]}");
        QTest::newRow("plain HTTP page in an HTTPS feed")
            << QByteArray("{\"format\": 1, \"releases\": [{\"version\": \"1.2\", \"page\": \"http://a.example/\"}]}");
        QTest::newRow("bad date")
            << QByteArray("{\"format\": 1, \"releases\": [{\"version\": \"1.2\", \"published\": \"soon\", \"page\": \"https://a.example/\"}]}");
        QTest::newRow("notes not text")
            << QByteArray("{\"format\": 1, \"releases\": [{\"version\": \"1.2\", \"notes\": 5, \"page\": \"https://a.example/\"}]}");
        QTest::newRow("too large") << QByteArray(UpdateFeed::maximumSize + 1, ' ');
    }

    void rejectsABadFeedAsAWhole()
    {
        QFETCH(QByteArray, json);
        try {
            UpdateFeed::parse(json, httpsFeed);
            // Reached only when parse returns normally; QFAIL records the failure and leaves the
            // function.
            QFAIL("the feed was accepted");
        } catch (const UpdateFeedError &error) {
            // Whatever the defect, the message must have the same opening and end as a full
            // sentence; the reason between them is left open.
            QVERIFY(error.message().startsWith(QStringLiteral("更新信息无法读取：")));
            QVERIFY(error.message().endsWith(QStringLiteral("。")));
        }
    }

    void findsTheNewestReleaseAboveTheRunningOne_data()
    {
        QTest::addColumn<QStringList>("versions");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("expected");
        // Segments compare as numbers, so 1.10.0 beats 1.3, where comparing text would put "1.3"
        // first. The winner stands in the middle, so taking the first or last entry fails too.
        QTest::newRow("newer in any order") << QStringList{"1.2.0", "1.10.0", "1.3"} << "1.2.0" << "1.10.0";
        QTest::newRow("same version") << QStringList{"1.2.0"} << "1.2.0" << "";
        // QVersionNumber orders 1.2 below 1.2.0, so the shorter spelling is not above the running
        // version.
        QTest::newRow("same version written shorter") << QStringList{"1.2"} << "1.2.0" << "";
        QTest::newRow("only older") << QStringList{"0.9", "1.1.9"} << "1.2.0" << "";
        QTest::newRow("empty feed") << QStringList{} << "1.2.0" << "";
    }

    void findsTheNewestReleaseAboveTheRunningOne()
    {
        QFETCH(QStringList, versions);
        QFETCH(QString, current);
        QFETCH(QString, expected);
        std::vector<UpdateRelease> releases;
        // Only the parsed version and its text are filled; the other four fields stay at their
        // defaults.
        for (const QString &version : versions)
            releases.push_back(UpdateRelease{QVersionNumber::fromString(version), version, {}, {}, {}, {}});
        const auto newest = UpdateFeed::newestAbove(releases, QVersionNumber::fromString(current));
        // The result is tested before it is read, since a list may hold nothing newer than the
        // running version.
        QCOMPARE(newest ? newest->versionText : QString(), expected);
    }
};

KIVORA_REGISTER_TEST(UpdateFeedTest)
#include "UpdateFeedTest.moc"
