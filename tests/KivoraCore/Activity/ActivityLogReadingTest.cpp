/*
 * Checks how ActivityLog reads a journal back in pages: order, paging, filters, torn lines,
 * cancellation and errors. Each test writes raw bytes through its own JournalFile, binds a log to
 * it and compares the records from readPage with an expected list. The helpers build lines whose
 * detail or action identifies them, so comparing plain string lists is enough to prove which lines
 * came back and in what order. Pages run from newest to oldest, and the id of a page's last record
 * is the starting point for the next page.
 */
#include "KivoraCore/Activity/ActivityLog.h"
#include "KivoraCore/Activity/ActivityPageRead.h"
#include "KivoraCore/Activity/JournalReadCancelled.h"
#include "KivoraPlatform/Files/FileError.h"
#include "tests/KivoraCore/Activity/ActivityTestSupport.h"
#include "tests/support/StandardMetaTypes.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace kivora;
using kivora::test::json;

namespace {

// The same id is stored as profileID in the first two lines of mixedJournal, which is what lets
// the one-child filter find them.
const QUuid readingChild = QUuid::fromString(QStringLiteral("11111111-1111-1111-1111-111111111111"));

/// 2024-03-10 08:30:00 UTC plus `minutes`.
QByteArray readingDate(int minutes)
{
    // readingDate(1) is 08:31:00 and readingDate(90) is 10:00:00, so a higher number means a later
    // line.
    return Date::fromUnixSeconds(1710059400 + minutes * 60).toDateTime().toString(Qt::ISODate).toUtf8();
}

/// One line of a child's page view, `minutes` after the base date.
QByteArray numberedLine(int number)
{
    // The detail holds just the number, which lets tests recognise a line by it: numberedLine(29)
    // comes back with detail "29".
    return json("{'date':'") + readingDate(number) + json("','actor':'小明','action':'使用模块','detail':'")
        + QByteArray::number(number) + json("','loggedModule':'typing'}");
}

/// The mixed journal of the filter table, oldest first: a sign-in that stores no module, a
/// child's typing page, the app start, a parent's verification, then a torn last line.
QByteArray mixedJournal()
{
    // The first two lines carry a profileID and the next two do not, which is what the subject
    // filters tell apart. The last line breaks off inside the actor's value and has no line feed,
    // so its bytes start right after the last line feed of the journal. Changing a line here
    // changes the expected lists of the filter table.
    return json("{'date':'2024-03-10T08:00:00Z','actor':'小明','profileID':'11111111-1111-1111-1111-111111111111',"
                "'action':'孩子登录','detail':'孩子 PIN'}\n"
                "{'date':'2024-03-10T09:00:00Z','actor':'小明','profileID':'11111111-1111-1111-1111-111111111111',"
                "'action':'使用模块','detail':'正在练习打字','loggedModule':'typing'}\n"
                "{'date':'2024-03-10T10:00:00Z','actor':'系统','action':'应用启动','detail':'','loggedModule':'lifecycle'}\n"
                "{'date':'2024-03-11T00:00:00Z','actor':'家长','action':'家长验证通过','detail':'',"
                "'loggedModule':'security'}\n"
                "{'date':'2024-03-11T01:00:00Z','actor':'小")
        ;
}

// Keeps the order of the records, so a comparison also checks that newer lines come first.
QStringList actionsOf(const QList<ActivityRecord> &records)
{
    QStringList actions;
    for (const ActivityRecord &record : records)
        actions.append(record.action());
    return actions;
}

QStringList detailsOf(const QList<ActivityRecord> &records)
{
    QStringList details;
    for (const ActivityRecord &record : records)
        details.append(record.detail());
    return details;
}

// March 1 starts at 1709251200, so day 10 starts at 1709251200 + 9 * 86400 = 1710028800, midnight
// UTC, and lasts 86400 seconds.
DateInterval dayOfMarch(int day)
{
    return {Date::fromUnixSeconds(1709251200 + (day - 1) * 86400), 86400};
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class ActivityLogReadingTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test and every table row, so no row sees the bytes written
    // by the one before it.
    void init() { m_journal = std::make_unique<kivora::test::JournalFile>(); }

    void pagesJoinWithoutGapOrRepeat()
    {
        QByteArray journal;
        // 250 lines with a limit of 100 need pages of 100, 100 and 50, so both full pages and a
        // partly filled one are joined.
        for (int number = 0; number < 250; ++number)
            journal += numberedLine(number) + '\n';
        QVERIFY(m_journal->write(journal + "\n\n")); // runs of empty lines at the end are skipped
        const ActivityLog log = m_journal->log();

        QStringList seen;
        std::optional<qint64> before;
        // The loop ends at an empty page, not at a short one. After the third page `before` is 0,
        // the offset of the first line, and nothing lies before that, so the fourth read is empty.
        for (;;) {
            const QList<ActivityRecord> page = log.readPage(before, ActivityFilter::all(), 100,
                                                            ActivitySubject::all(), std::nullopt);
            if (page.isEmpty())
                break;
            QVERIFY(page.size() <= 100);
            seen += detailsOf(page);
            // `before` is exclusive: the next page starts with the line just older than this one.
            // Were it inclusive, the last record of each page would show up twice in `seen`.
            before = page.constLast().id;
        }
        // The expected list runs from 249 down to 0, so a missing, repeated or misplaced line
        // makes the comparison fail.
        QStringList expected;
        for (int number = 249; number >= 0; --number)
            expected.append(QString::number(number));
        QCOMPARE(seen, expected);
    }

    void recordIdIsTheLineOffset()
    {
        QVERIFY(m_journal->write(numberedLine(0) + '\n' + numberedLine(1) + '\n'));
        const ActivityLog log = m_journal->log();
        const QList<ActivityRecord> records = log.readPage(std::nullopt, ActivityFilter::all(), 10, std::nullopt);
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.at(0).id, numberedLine(0).size() + 1);
        QCOMPARE(records.at(1).id, 0);
        QCOMPARE(records.at(0).date(), Date::fromUnixSeconds(1710059400 + 60));
    }

    void emptyReadsDecodeNothing_data()
    {
        QTest::addColumn<QByteArray>("journal");
        QTest::addColumn<std::optional<qint64>>("before");
        QTest::addColumn<qint64>("limit");
        // The four rows reach an empty result in different ways: no bytes, no line with content,
        // no room before offset 0, and a limit that admits no record. In the last two the journal
        // does hold a readable line.
        QTest::newRow("empty journal") << QByteArray() << std::optional<qint64>() << qint64(100);
        QTest::newRow("only line feeds") << QByteArray("\n\n\n") << std::optional<qint64>() << qint64(100);
        QTest::newRow("before 0") << numberedLine(0) + '\n' << std::optional<qint64>(0) << qint64(100);
        QTest::newRow("limit 0") << numberedLine(0) + '\n' << std::optional<qint64>() << qint64(0);
    }

    void emptyReadsDecodeNothing()
    {
        QFETCH(QByteArray, journal);
        QFETCH(std::optional<qint64>, before);
        QFETCH(qint64, limit);
        QVERIFY(m_journal->write(journal));
        const ActivityLog log = m_journal->log();
        QVERIFY(log.readPage(before, ActivityFilter::all(), limit, ActivitySubject::all(), std::nullopt).isEmpty());
    }

    void filtersChooseTheListedLines_data()
    {
        QTest::addColumn<ActivityFilter>("filter");
        QTest::addColumn<ActivitySubject>("subject");
        QTest::addColumn<std::optional<DateInterval>>("interval");
        QTest::addColumn<QStringList>("actions");

        // An interval without a value puts no bound on dates, so records without a date are listed
        // too.
        const std::optional<DateInterval> allDays;
        // The action text a torn line is listed under. It replaces the line's own text, which
        // cannot be decoded.
        const QString torn = QStringLiteral("日志记录不完整");
        QTest::newRow("everything, torn line first")
            << ActivityFilter::all() << ActivitySubject::all() << allDays
            << QStringList{torn, "家长验证通过", "应用启动", "使用模块", "孩子登录"};
        // The sign-in stores no module, yet it belongs under usage: its category is worked out
        // when the line is read.
        QTest::newRow("usage category takes the classified sign-in")
            << ActivityFilter::category(ActivityCategory::usage) << ActivitySubject::all() << allDays
            << QStringList{"使用模块", "孩子登录"};
        QTest::newRow("application category shows the torn line")
            << ActivityFilter::category(ActivityCategory::application) << ActivitySubject::all() << allDays
            << QStringList{torn, "家长验证通过", "应用启动"};
        QTest::newRow("lifecycle module shows the torn line")
            << ActivityFilter::module(ActivityModule::lifecycle) << ActivitySubject::all() << allDays
            << QStringList{torn, "应用启动"};
        QTest::newRow("security module hides the torn line")
            << ActivityFilter::module(ActivityModule::security) << ActivitySubject::all() << allDays
            << QStringList{"家长验证通过"};
        // The torn line yields no child id, so it cannot be matched to a child. It appears under
        // the device subject instead.
        QTest::newRow("one child hides the torn line")
            << ActivityFilter::all() << ActivitySubject::child(readingChild) << allDays
            << QStringList{"使用模块", "孩子登录"};
        QTest::newRow("entries without a child")
            << ActivityFilter::all() << ActivitySubject::device() << allDays
            << QStringList{torn, "家长验证通过", "应用启动"};
        // Although the torn text starts with a date, its record has none, so an interval leaves it
        // out. The same holds for March 11, the day its text names.
        QTest::newRow("one day hides the torn line")
            << ActivityFilter::all() << ActivitySubject::all() << std::optional(dayOfMarch(10))
            << QStringList{"应用启动", "使用模块", "孩子登录"};
        // The interval runs from 08:00 to 10:00 on March 10. The sign-in at exactly 08:00 is
        // listed, while the app start at exactly 10:00 is not.
        QTest::newRow("interval start included, end excluded")
            << ActivityFilter::all() << ActivitySubject::all()
            << std::optional(DateInterval{Date::fromUnixSeconds(1710057600), 7200})
            << QStringList{"使用模块", "孩子登录"};
        QTest::newRow("a line at midnight belongs to the next day")
            << ActivityFilter::all() << ActivitySubject::all() << std::optional(dayOfMarch(11))
            << QStringList{"家长验证通过"};
    }

    void filtersChooseTheListedLines()
    {
        QFETCH(ActivityFilter, filter);
        QFETCH(ActivitySubject, subject);
        QFETCH(std::optional<DateInterval>, interval);
        QFETCH(QStringList, actions);
        QVERIFY(m_journal->write(mixedJournal()));
        const ActivityLog log = m_journal->log();
        QCOMPARE(actionsOf(log.readPage(std::nullopt, filter, 100, subject, interval)), actions);
    }

    void unreadableLineIsASystemLifecycleRecord()
    {
        QVERIFY(m_journal->write(mixedJournal()));
        const ActivityLog log = m_journal->log();
        // With a limit of 1 the newest line is returned, which is the torn one. It uses up the
        // limit like a readable record.
        const ActivityRecord torn = log.readPage(std::nullopt, ActivityFilter::all(), 1, std::nullopt).constFirst();
        QCOMPARE(torn.actor(), QStringLiteral("系统"));
        QCOMPARE(torn.detail(), QStringLiteral("原始记录已保留。"));
        QCOMPARE(torn.module, ActivityModule::lifecycle);
        QCOMPARE(torn.date(), std::nullopt);
        // A torn line gets its byte offset as id as well, so paging can continue from it.
        QCOMPARE(torn.id, mixedJournal().lastIndexOf('\n') + 1);
    }

    void limitCountsOnlyListedRecords()
    {
        QByteArray journal;
        for (int number = 0; number < 30; ++number)
            journal += numberedLine(number) + '\n';
        // This newest line is no typing page, so the read has to pass over it before it finds its
        // first match. If passed lines counted towards the limit of 3, the result would stop at
        // "28".
        journal += json("{'date':'2024-03-12T00:00:00Z','actor':'系统','action':'应用启动','detail':''}\n");
        QVERIFY(m_journal->write(journal));
        const ActivityLog log = m_journal->log();
        const QList<ActivityRecord> typing =
            log.readPage(std::nullopt, ActivityFilter::module(ActivityModule::typing), 3, std::nullopt);
        QCOMPARE(detailsOf(typing), (QStringList{"29", "28", "27"}));
    }

    void stoppedReadThrowsCancellation()
    {
        QVERIFY(m_journal->write(numberedLine(0) + '\n'));
        const ActivityLog log = m_journal->log();
        std::stop_source source;
        // The stop is requested before the read starts, so the outcome does not depend on timing.
        // Even a journal of one short line must end in the exception and not in a result.
        source.request_stop();
        QVERIFY_THROWS_EXCEPTION(JournalReadCancelled, log.readPage(std::nullopt, ActivityFilter::all(), 10,
                                                                    ActivitySubject::all(), std::nullopt,
                                                                    source.get_token()));
    }

    void backgroundReadPassesTheReadersErrorOn()
    {
        QVERIFY(m_journal->write(numberedLine(0) + '\n'));
        const ActivityLog log = m_journal->log();
        // The default request is enough to list the single line. result() waits for the background
        // work to finish.
        QFuture<QList<ActivityRecord>> found = readPageInBackground(log, {});
        QCOMPARE(found.result().size(), 1);

        // The log stays bound to the path while the file disappears, so the second read fails in
        // the background. The future carries that error and waitForFinished throws it again in
        // this thread, where the macro can catch it.
        QFile::remove(m_journal->path());
        QFuture<QList<ActivityRecord>> missing = readPageInBackground(log, {});
        QVERIFY_THROWS_EXCEPTION(FileError, missing.waitForFinished());
    }

    void readingNeverChangesTheFile()
    {
        // The torn last line is the telling part: appending closes such a line with a line feed,
        // but reading must leave it as it is.
        QVERIFY(m_journal->write(mixedJournal()));
        const ActivityLog log = m_journal->log();
        log.readPage(std::nullopt, ActivityFilter::all(), 100, std::nullopt);
        QFile file(m_journal->path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), mixedJournal());
    }

private:
    std::unique_ptr<kivora::test::JournalFile> m_journal;
};

KIVORA_REGISTER_TEST(ActivityLogReadingTest)
#include "ActivityLogReadingTest.moc"
