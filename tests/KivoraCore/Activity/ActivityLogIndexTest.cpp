/*
 * Checks that the index beside a journal speeds up paging without changing what a page shows.
 * Before each test a journal is written that has six lines and no index, then one entry is
 * appended through ActivityLog, which indexes all seven lines. The tests read pages through that
 * index and compare them with reads without it, or change bytes of the index or the journal
 * underneath it. The patched index offsets rely on the file's layout: a header of 48 bytes, then
 * 40 bytes per line, with the line's start first and its module at byte 12.
 */
#include "KivoraCore/Activity/ActivityLog.h"
#include "KivoraCore/Activity/ActivityLogIndex.h"
#include "KivoraCore/Activity/JournalReader.h"
#include "KivoraPlatform/Files/RegularFile.h"
#include "tests/KivoraCore/Activity/ActivityTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

using namespace kivora;
using kivora::test::json;

namespace {

// Has to match the profileID written out in unindexedLines(), or the pages for one child would
// lose those lines.
const QUuid indexedChild = QUuid::fromString(QStringLiteral("11111111-1111-1111-1111-111111111111"));

/// Lines written before any index existed, oldest first: a sign-in that stores no module,
/// a child's typing page, a line that does not decode, an empty line, the app start and a
/// parent's verification.
QByteArray unindexedLines()
{
    return json("{'date':'2024-03-10T08:00:00Z','actor':'小明','profileID':'11111111-1111-1111-1111-111111111111',"
                "'action':'孩子登录','detail':'孩子 PIN'}\n"
                "{'date':'2024-03-10T09:00:00Z','actor':'小明','profileID':'11111111-1111-1111-1111-111111111111',"
                "'action':'使用模块','detail':'正在练习打字','loggedModule':'typing'}\n"
                "{'date':'2024-03-10T09:30:00Z','actor':'小\n"
                "\n"
                "{'date':'2024-03-10T10:00:00Z','actor':'系统','action':'应用启动','detail':'','loggedModule':'lifecycle'}\n"
                "{'date':'2024-03-11T00:00:00Z','actor':'家长','action':'家长验证通过','detail':'',"
                "'loggedModule':'security'}\n");
}

/// A watch of a video by the child, written by the program.
ActivityLog::Entry watchEntry()
{
    // 1710140400 is 2024-03-11T07:00:00Z, later than all lines above, so the order of the dates
    // matches the order in the file.
    return {.date = Date::fromUnixSeconds(1710140400),
            .actor = QStringLiteral("小明"),
            .profile = indexedChild,
            .action = QStringLiteral("观看视频"),
            .detail = QStringLiteral("海底世界"),
            .module = ActivityModule::videoWatching,
            .video = VideoWatch{QStringLiteral("海底世界"), VideoWatch::Source::reward, 600}};
}

QStringList actionsRead(const ActivityLog &log, const ActivityFilter &filter, const ActivitySubject &subject,
                        const std::optional<DateInterval> &interval, qint64 limit = 100)
{
    // Newest first, as the log returns them. The default limit of 100 is far above the nine lines
    // a journal here reaches at most.
    QStringList actions;
    for (const ActivityRecord &record : log.readPage(std::nullopt, filter, limit, subject, interval))
        actions.append(record.action());
    return actions;
}

/// Every field of each record read, one line per record.
QStringList recordsRead(const ActivityLog &log, const ActivityFilter &filter, const ActivitySubject &subject,
                        const std::optional<DateInterval> &interval)
{
    QStringList records;
    for (const ActivityRecord &record : log.readPage(std::nullopt, filter, 100, subject, interval)) {
        // The id is part of the text, so two reads must agree on which line a record came from,
        // not just on its content. Missing values become words, which keeps them apart from empty
        // strings.
        records.append(QStringList{QString::number(record.id),
                                   record.date() ? QString::number(record.date()->unixSeconds()) : "no date",
                                   record.actor(), record.action(), record.detail(), record.module.rawValue(),
                                   record.profileID ? record.profileID->toString() : "no profile",
                                   record.video() ? record.video()->activityTitle() : "no video",
                                   record.videoDestination() ? "destination" : "no destination"}
                           .join(u'|'));
    }
    return records;
}

/// Overwrites `from` in the journal at `path` with `to`, of the same length, leaving the
/// file's size, inode and modification time as they were: a change the index's header
/// cannot see.
bool replaceUnseen(const QString &path, const QByteArray &from, const QByteArray &to)
{
    // The times must be taken before the file is opened and read, as they are put back at the end.
    struct stat before {};
    QFile file(path);
    if (from.size() != to.size() || ::stat(QFile::encodeName(path).constData(), &before) != 0
        || !file.open(QIODevice::ReadWrite))
        return false;
    // Reading leaves the position at the end of the file, so the seek to 0 below is needed to
    // overwrite the bytes instead of appending them.
    QByteArray bytes = file.readAll();
    if (!bytes.contains(from) || !file.seek(0) || file.write(bytes.replace(from, to)) != bytes.size())
        return false;
    // Closing writes out what QFile still buffers. If that happened after the times were restored,
    // it would set a new modification time.
    file.close();
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

/// The index of the journal at `path` as a reader finds it; null when it does not fit.
std::unique_ptr<ActivityLogIndex> indexOf(const QString &path)
{
    const JournalReader journal(RegularFile::open(path, O_RDONLY), path);
    return ActivityLogIndex::open(journal);
}

/// Overwrites `bytes.size()` bytes of the file at `offset`.
bool overwrite(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile file(path);
    // Opened for reading and writing because QFile empties a file that is opened for writing
    // alone.
    return file.open(QIODevice::ReadWrite) && file.seek(offset) && file.write(bytes) == bytes.size();
}

} // namespace

class ActivityLogIndexTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Qt Test calls init() before each test function and each data row, so damage done to one
        // journal or index does not reach the next.
        m_journal = std::make_unique<kivora::test::JournalFile>();
        QVERIFY(m_journal->write(unindexedLines()));
        // The first line written through the journal indexes every line before it too.
        m_journal->log().append(watchEntry());
    }

    void everyLineWrittenIsIndexed()
    {
        const std::unique_ptr<ActivityLogIndex> index = indexOf(m_journal->path());
        QVERIFY(index);
        // Six lines from before the index and the watch. The torn line and the empty one count
        // too, so an index number equals the line's number in the file.
        QCOMPARE(index->count(), 7);
        const std::optional<ActivityLogIndex::Line> watch = index->line(6);
        QVERIFY(watch);
        QCOMPARE(watch->module, ActivityModule::videoWatching);
        QCOMPARE(watch->profile, std::optional(indexedChild));
        QVERIFY(index->line(2)->unreadable);
        // The empty line keeps a record with length 0, which leaves the numbers of the lines after
        // it unchanged.
        QCOMPARE(index->line(3)->length, 0u);
        // The sign-in stores no module; the index holds the one derived from its action.
        QCOMPARE(index->line(0)->module, ActivityModule::childSession);

        // With an index that fits, one more entry adds one record: 7 become 8.
        m_journal->log().append(kivora::test::pageEntry("正在查看地图"));
        QCOMPARE(indexOf(m_journal->path())->count(), 8);
    }

    void pagesThroughTheIndexMatchALineByLineRead_data()
    {
        QTest::addColumn<ActivityFilter>("filter");
        QTest::addColumn<ActivitySubject>("subject");
        QTest::addColumn<std::optional<DateInterval>>("interval");

        const std::optional<DateInterval> allDays;
        QTest::newRow("everything") << ActivityFilter::all() << ActivitySubject::all() << allDays;
        QTest::newRow("video watching") << ActivityFilter::module(ActivityModule::videoWatching)
                                        << ActivitySubject::all() << allDays;
        QTest::newRow("usage") << ActivityFilter::category(ActivityCategory::usage) << ActivitySubject::all()
                               << allDays;
        QTest::newRow("lifecycle shows the unreadable line")
            << ActivityFilter::module(ActivityModule::lifecycle) << ActivitySubject::all() << allDays;
        QTest::newRow("one child") << ActivityFilter::all() << ActivitySubject::child(indexedChild) << allDays;
        // A new random UUID belongs to none of the lines, so both ways of reading have to give an
        // empty page.
        QTest::newRow("another child") << ActivityFilter::all() << ActivitySubject::child(QUuid::createUuid())
                                       << allDays;
        QTest::newRow("no child") << ActivityFilter::all() << ActivitySubject::device() << allDays;
        // 1710028800 is 2024-03-10T00:00:00Z and the interval lasts 86400 seconds. The
        // verification at 2024-03-11T00:00:00Z falls exactly on its end, so both ways of reading
        // must treat that bound alike.
        QTest::newRow("one day") << ActivityFilter::all() << ActivitySubject::all()
                                 << std::optional(DateInterval{Date::fromUnixSeconds(1710028800), 86400});
    }

    void pagesThroughTheIndexMatchALineByLineRead()
    {
        QFETCH(ActivityFilter, filter);
        QFETCH(ActivitySubject, subject);
        QFETCH(std::optional<DateInterval>, interval);
        const ActivityLog log = m_journal->log();
        // Makes sure that the index fits; otherwise the test would compare two line-by-line reads.
        QVERIFY(indexOf(m_journal->path()));
        const QStringList indexed = actionsRead(log, filter, subject, interval);
        // A limit of 2 stops the read early, which checks that the limit counts the lines shown
        // and not those passed over.
        const QStringList firstTwo = actionsRead(log, filter, subject, interval, 2);
        const QStringList records = recordsRead(log, filter, subject, interval);
        // All reads through the index have to be done by now. From here on the same log has no
        // index and goes through the journal itself.
        QVERIFY(QFile::remove(ActivityLogIndex::pathFor(m_journal->path())));
        QCOMPARE(indexed, actionsRead(log, filter, subject, interval));
        QCOMPARE(firstTwo, actionsRead(log, filter, subject, interval, 2));
        QCOMPARE(records, recordsRead(log, filter, subject, interval));
    }

    void pagesContinueBeforeTheirLastLine()
    {
        const ActivityLog log = m_journal->log();
        const ActivityFilter usage = ActivityFilter::category(ActivityCategory::usage);
        const QList<ActivityRecord> first = log.readPage(std::nullopt, usage, 1, ActivitySubject::all(), std::nullopt);
        QCOMPARE(first.size(), 1);
        // The id of the last record shown is the bound for the next page and is itself left out:
        // after the watch come typing and the sign-in. The app start and the verification lie
        // between them in the file but are not usage.
        const QList<ActivityRecord> rest =
            log.readPage(first.constFirst().id, usage, 10, ActivitySubject::all(), std::nullopt);
        QStringList actions;
        for (const ActivityRecord &record : rest)
            actions.append(record.action());
        QCOMPARE(first.constFirst().action(), QStringLiteral("观看视频"));
        QCOMPARE(actions, (QStringList{"使用模块", "孩子登录"}));
    }

    // Only the lines the index admits are decoded: a line it files under another module
    // stays out of that module's page.
    void aFilteredPageDecodesOnlyWhatTheIndexAdmits()
    {
        const std::unique_ptr<ActivityLogIndex> index = indexOf(m_journal->path());
        QVERIFY(index);
        const qint64 verificationRecord = 48 + 5 * 40;
        QCOMPARE(index->line(5)->module, ActivityModule::security);
        QVERIFY(overwrite(ActivityLogIndex::pathFor(m_journal->path()), verificationRecord + 12,
                          QByteArray(1, char(ActivityModule::Value::typing))));
        const ActivityLog log = m_journal->log();
        // The index now files the verification under typing, so the security page passes it over
        // without looking at its text.
        QCOMPARE(actionsRead(log, ActivityFilter::module(ActivityModule::security), ActivitySubject::all(), {}),
                 QStringList());
        QCOMPARE(actionsRead(log, ActivityFilter::module(ActivityModule::typing), ActivitySubject::all(), {}),
                 (QStringList{"使用模块"}));
    }

    // Pages show lines without decoding them only while their bytes are those the index
    // described: a line changed in place, with the journal's size and time kept, shows what
    // it now holds, and only where the choices admit that.
    void aLineChangedInPlaceShowsWhatItNowHolds_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<ActivityFilter>("filter");
        QTest::addColumn<ActivitySubject>("subject");
        QTest::addColumn<QStringList>("details");

        const ActivitySubject child = ActivitySubject::child(indexedChild);
        QTest::newRow("a text") << QByteArray("正在练习打字") << QByteArray("正在练习拼音") << ActivityFilter::all()
                                << child << QStringList{"海底世界", "正在练习拼音", "孩子 PIN"};
        // `games` is one letter shorter than `typing`, and the space after the colon makes up for
        // it. The index still says typing, but the line no longer does, so the page is empty.
        QTest::newRow("the module") << json("'loggedModule':'typing'") << json("'loggedModule': 'games'")
                                    << ActivityFilter::module(ActivityModule::typing) << child << QStringList{};
        // The action belongs to the searched text because the sign-in carries the same UUID; this
        // way only the typing line changes.
        QTest::newRow("the child") << json("'11111111-1111-1111-1111-111111111111','action':'使用模块'")
                                   << json("'22222222-1111-1111-1111-111111111111','action':'使用模块'")
                                   << ActivityFilter::all() << child << QStringList{"海底世界", "孩子 PIN"};
        // A space replaces the closing brace. The journal has seven lines but the page six
        // records, as the empty line shows nothing; the torn line and the changed one both give
        // the notice for unreadable records.
        QTest::newRow("a line made unreadable")
            << json("'loggedModule':'typing'}") << json("'loggedModule':'typing' ") << ActivityFilter::all()
            << ActivitySubject::all()
            << QStringList{"海底世界", "", "", "原始记录已保留。", "原始记录已保留。", "孩子 PIN"};
    }

    void aLineChangedInPlaceShowsWhatItNowHolds()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(ActivityFilter, filter);
        QFETCH(ActivitySubject, subject);
        QFETCH(QStringList, details);
        QVERIFY(replaceUnseen(m_journal->path(), from, to));
        // The index still opens after the change, so the page below is read with an index whose
        // description of one line is out of date.
        QVERIFY(indexOf(m_journal->path()));
        QStringList read;
        for (const ActivityRecord &record :
             m_journal->log().readPage(std::nullopt, filter, 100, subject, std::nullopt))
            read.append(record.detail());
        QCOMPARE(read, details);
    }

    // Lines written behind the writer's back, or an index that does not fit, are never
    // trusted: the journal is read line by line until the next line written rebuilds it.
    void anIndexThatDoesNotFitIsIgnored_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a line added by another program") << "journal line";
        QTest::newRow("index cut short") << "cut";
        QTest::newRow("index of other bytes") << "garbage";
        QTest::newRow("lines that do not follow each other") << "gap";
    }

    void anIndexThatDoesNotFitIsIgnored()
    {
        QFETCH(QString, change);
        const QString indexPath = ActivityLogIndex::pathFor(m_journal->path());
        if (change == "journal line") {
            // The file object ends with this block, which closes it and writes the line out before
            // the journal is read.
            QFile file(m_journal->path());
            QVERIFY(file.open(QIODevice::Append));
            file.write(json("{'date':'2024-03-12T00:00:00Z','actor':'家长','action':'家长验证失败','detail':'',"
                            "'loggedModule':'security'}\n"));
        } else if (change == "cut") {
            // 16 bytes are less than one record of 40, so the last record is left incomplete.
            QVERIFY(QFile::resize(indexPath, QFileInfo(indexPath).size() - 16));
        } else if (change == "garbage") {
            // Covers 40 of the header's 48 bytes and leaves the records alone.
            QVERIFY(overwrite(indexPath, 0, QByteArray(40, 'x')));
        } else {
            // The security line's record claims to start one byte later.
            const qint64 shifted = indexOf(m_journal->path())->line(5)->start + 1;
            // The start is the first field of the record, eight bytes in the machine's own byte
            // order, so the number is copied as it lies in memory.
            QVERIFY(overwrite(indexPath, 48 + 5 * 40, QByteArray(reinterpret_cast<const char *>(&shifted), 8)));
        }
        // The shifted start is not required to show when the index is opened. For that case the
        // test checks only that the pages come out right.
        QVERIFY(change == "gap" || !indexOf(m_journal->path()));
        const ActivityLog log = m_journal->log();
        const QStringList expected = change == "journal line" ? QStringList{"家长验证失败", "家长验证通过"}
                                                               : QStringList{"家长验证通过"};
        QCOMPARE(actionsRead(log, ActivityFilter::module(ActivityModule::security), ActivitySubject::all(), {}),
                 expected);

        // Appending is what brings back a fitting index. It then covers the seven lines and the
        // new one, or nine with the line added from outside.
        log.append(kivora::test::pageEntry("正在查看地图"));
        const std::unique_ptr<ActivityLogIndex> rebuilt = indexOf(m_journal->path());
        QVERIFY(rebuilt);
        QCOMPARE(rebuilt->count(), change == "journal line" ? 9 : 8);
        QCOMPARE(actionsRead(log, ActivityFilter::module(ActivityModule::security), ActivitySubject::all(), {}),
                 expected);
    }

private:
    // Owns the journal of the current test; init() replaces it, so a log or path taken from it is
    // good for one test run.
    std::unique_ptr<kivora::test::JournalFile> m_journal;
};

KIVORA_REGISTER_TEST(ActivityLogIndexTest)
#include "ActivityLogIndexTest.moc"
