/*
 * Checks that keeping decoded lines changes nothing a reader sees. One test puts the same bytes to
 * a cache with room for one line and to the plain decoder, and compares the answers. The other
 * rewrites a journal file between two reads of one ActivityLog and expects the second read to show
 * the new bytes.
 */
#include "KivoraCore/Activity/ActivityLineCache.h"
#include "KivoraCore/Activity/ActivityLog.h"
#include "tests/KivoraCore/Activity/ActivityTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <optional>

using namespace kivora;
using kivora::test::json;

namespace {

std::optional<QByteArray> encodedOf(const std::optional<ActivityLine> &line)
{
    // An undecodable line stays empty, so it differs from a line that decoded with blank fields.
    return line ? std::optional(line->encoded()) : std::nullopt;
}

QStringList detailsRead(const ActivityLog &log)
{
    // The limit of 100 is far above the two lines written, so one page holds them all, newest
    // first.
    QStringList details;
    for (const ActivityRecord &record :
         log.readPage(std::nullopt, ActivityFilter::all(), 100, ActivitySubject::all(), std::nullopt))
        details.append(record.action() + QLatin1Char('/') + record.detail());
    return details;
}

} // namespace

class ActivityLineCacheTest : public QObject {
    Q_OBJECT

private slots:
    void givesWhatTheDecoderGives()
    {
        const QList<QByteArray> lines = {
            json("{'date':'2024-03-10T09:00:00Z','actor':'小明','action':'使用模块','detail':'正在练习打字',"
                 "'loggedModule':'typing'}"),
            json("{'date':'2024-03-10T09:00:00Z','actor':'小明','action':'孩子登录','detail':''}"),
            json("{'date':'2024-03-10T09:30:00Z','actor':'小"),
        };
        // Room for one line only: every line pushes the one before out.
        ActivityLineCache cache(1);
        for (int round = 0; round < 2; ++round) {
            for (const QByteArray &line : lines) {
                QCOMPARE(encodedOf(cache.decode(line)), encodedOf(ActivityLine::decode(line)));
                // Asks again for the line just decoded, the one a cache of one line can still
                // hold.
                QCOMPARE(encodedOf(cache.decode(line)), encodedOf(ActivityLine::decode(line)));
            }
        }
    }

    void aJournalChangedByHandShowsWhatItNowHolds_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QStringList>("details");
        // Both texts take 18 bytes in UTF-8, so the file's size and the next line's position stay
        // the same.
        QTest::newRow("a text changed, same length")
            << QByteArray("正在练习打字") << QByteArray("正在练习拼音")
            << QStringList{"使用模块/第三页", "使用模块/正在练习拼音"};
        QTest::newRow("a line made unreadable")
            << QByteArray("\"detail\":\"正在练习打字\"") << QByteArray("\"detail\":\"正在练习打字")
            << QStringList{"使用模块/第三页", "日志记录不完整/原始记录已保留。"};
        // 18 bytes become 6, so the line after it starts 12 bytes earlier.
        QTest::newRow("a line moved") << QByteArray("正在练习打字") << QByteArray("练习")
                                      << QStringList{"使用模块/第三页", "使用模块/练习"};
    }

    void aJournalChangedByHandShowsWhatItNowHolds()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QStringList, details);
        const test::JournalFile journal;
        const ActivityLog log = journal.log();
        log.append(test::pageEntry(QStringLiteral("正在练习打字")));
        log.append(test::pageEntry(QStringLiteral("第三页")));
        // This read comes before the change, so that anything the log keeps from it is out of date
        // at the next read.
        QCOMPARE(detailsRead(log), (QStringList{"使用模块/第三页", "使用模块/正在练习打字"}));

        QFile file(journal.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        // Without this check a text that is not in the journal would leave the file unchanged.
        QVERIFY(bytes.contains(from));
        QVERIFY(journal.write(bytes.replace(from, to)));
        QCOMPARE(detailsRead(log), details);
        // Copies of the log read the same.
        const ActivityLog copy = log;
        QCOMPARE(detailsRead(copy), details);
    }
};

KIVORA_REGISTER_TEST(ActivityLineCacheTest)
#include "ActivityLineCacheTest.moc"
