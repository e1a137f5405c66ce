/*
 * Checks how a Date becomes text for the database and how that text is read back. Data-driven
 * slots feed seconds since 2001-01-01 to DatabaseDate::toText and strings to fromText, and compare
 * the results or the SQLite result code of the error. The slots share no state, so they can run in
 * any order. Just one of them opens a database, to read a timestamp that SQLite itself wrote.
 */
#include "KivoraCore/Database/DatabaseDate.h"
#include "KivoraCore/Database/DatabaseQueue.h"
#include "tests/KivoraCore/Database/DatabaseTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace kivora;
using kivora::test::databaseErrorOf;

class DatabaseDateTest : public QObject {
    Q_OBJECT

private slots:
    void textRoundTrips_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("reference date") << 0.0 << "2001-01-01 00:00:00.000";
        QTest::newRow("half a second") << 1.5 << "2001-01-01 00:00:01.500";
        // The expected seconds are written as whole milliseconds divided by 1000, so the value is
        // the double nearest to that millisecond.
        QTest::newRow("one millisecond before") << -1 / 1000.0 << "2000-12-31 23:59:59.999";
        // 730857723.456 s is 8459 days of 86400 s plus 123.456 s: day 8459 after 2001-01-01 is
        // 2024-02-29, and the rest gives 00:02:03.456.
        QTest::newRow("leap day") << 730857723456 / 1000.0 << "2024-02-29 00:02:03.456";
        // Years 1 to 2000 hold 730485 days in the Gregorian calendar extended backwards; times
        // 86400 that is 63113904000 s.
        QTest::newRow("first year") << -63113904000000 / 1000.0 << "0001-01-01 00:00:00.000";
        QTest::newRow("last millisecond") << 252423993599999 / 1000.0 << "9999-12-31 23:59:59.999";
    }

    void textRoundTrips()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(DatabaseDate::toText(Date(seconds)), text);
        QCOMPARE(DatabaseDate::fromText(text).secondsSinceReferenceDate(), seconds);
    }

    void roundsToTheNearestMillisecond_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("down") << 0.0004 << "2001-01-01 00:00:00.000";
        QTest::newRow("up") << 0.0006 << "2001-01-01 00:00:00.001";
        // 59.9996 s rounds to 60000 ms. Rounding the seconds field by itself would give "60.000",
        // so the rounding has to come before the split into minutes and seconds.
        QTest::newRow("carry into the minute") << 59.9996 << "2001-01-01 00:01:00.000";
        // -0.6 ms rounds to -1 ms, which lies in the previous year; cutting off the fraction would
        // give 0 and the text of the reference date.
        QTest::newRow("before 2001") << -0.0006 << "2000-12-31 23:59:59.999";
    }

    void roundsToTheNearestMillisecond()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(DatabaseDate::toText(Date(seconds)), text);
    }

    void textsSortInTimeOrder()
    {
        // The fixed seed gives the same 500 dates at each run, so a failure can be repeated. They
        // reach about 95 years to either side of 2001.
        QRandomGenerator random(2001);
        std::vector<Date> dates;
        for (int index = 0; index < 500; ++index)
            dates.emplace_back(std::round((random.generateDouble() * 6.0e9 - 3.0e9) * 1000.0) / 1000.0);
        // These two are one millisecond apart, yet their texts differ in all fields because the
        // year changes between them.
        dates.emplace_back(0.0);
        dates.emplace_back(-0.001);
        std::sort(dates.begin(), dates.end());
        QStringList texts;
        for (Date date : dates)
            texts.append(DatabaseDate::toText(date));
        QStringList sortedTexts = texts;
        sortedTexts.sort();
        QCOMPARE(sortedTexts, texts);
    }

    void readsCurrentTimestamp()
    {
        // CURRENT_TIMESTAMP has no fraction, so fromText has to take a text that ends at the
        // seconds as well as one with three more digits.
        QCOMPARE(DatabaseDate::fromText(u"2024-02-29 13:05:09"), DatabaseDate::fromText(u"2024-02-29 13:05:09.000"));
        QTemporaryDir directory;
        DatabaseQueue queue(directory.filePath("dates.sqlite"));
        const Date stored = queue.write([](Database &database) {
            database.execute("CREATE TABLE rounds (id INTEGER PRIMARY KEY, completedAt DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP)");
            database.execute("INSERT INTO rounds (id) VALUES (1)");
            return database.fetchScalar<Date>("SELECT completedAt FROM rounds");
        });
        // SQLite writes UTC in whole seconds. The tolerance covers the dropped fraction and the
        // running time, but not a time zone offset of an hour.
        QVERIFY(std::abs(stored.secondsSince(Date::now())) < 5.0);
    }

    void badTextIsAnError_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("no such day") << "2023-02-29 00:00:00.000";
        QTest::newRow("month 13") << "2024-13-01 00:00:00.000";
        QTest::newRow("hour 24") << "2024-01-01 24:00:00.000";
        QTest::newRow("second 60") << "2024-01-01 00:00:60";
        QTest::newRow("ISO separator") << "2024-01-01T00:00:00.000";
        QTest::newRow("time zone") << "2024-01-01 00:00:00.000Z";
        QTest::newRow("short month") << "2024-1-01 00:00:00.000";
        QTest::newRow("two fraction digits") << "2024-01-01 00:00:00.00";
        QTest::newRow("four fraction digits") << "2024-01-01 00:00:00.0000";
        QTest::newRow("leading space") << " 2024-01-01 00:00:00.000";
        QTest::newRow("date only") << "2024-01-01";
        // These are digits to Unicode, and QChar::isDigit accepts them, but the format takes ASCII
        // digits alone.
        QTest::newRow("other digits") << QStringLiteral("٢٠٢٤-01-01 00:00:00.000");
    }

    void badTextIsAnError()
    {
        QFETCH(QString, text);
        const auto error = databaseErrorOf([&] { DatabaseDate::fromText(text); });
        QVERIFY(error);
        QCOMPARE(error->resultCode(), SQLITE_MISMATCH);
    }

    void datesWithoutATextFormAreRefused_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        // One millisecond past the last row that textRoundTrips accepts; the next row is one
        // millisecond before its earliest. Together they pin both ends of the range.
        QTest::newRow("year 10000") << 252423993600000 / 1000.0;
        QTest::newRow("before year 1") << -63113904000001 / 1000.0;
    }

    void datesWithoutATextFormAreRefused()
    {
        QFETCH(double, seconds);
        const auto error = databaseErrorOf([&] { DatabaseDate::toText(Date(seconds)); });
        QVERIFY(error);
        QCOMPARE(error->resultCode(), SQLITE_MISMATCH);
    }
};

KIVORA_REGISTER_TEST(DatabaseDateTest)
#include "DatabaseDateTest.moc"
