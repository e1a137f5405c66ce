/*
 * Checks the date forms that can be chosen as a template argument of Json::encode and
 * Json::decode: seconds or milliseconds since 1970, and ISO 8601 text. Reading ISO text is driven
 * by a table of accepted and refused spellings, and writing by a second table that pins whole
 * seconds in UTC. Nearly the same instant, 1710059400, serves throughout, so the forms can be
 * compared with each other.
 */
#include "KivoraCore/Foundation/Json.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;

class JsonDateFormsTest : public QObject {
    Q_OBJECT

private slots:
    void numbersSince1970()
    {
        // A quarter of a second is exact in binary, so both numeric forms can be compared without
        // rounding.
        const Date at = Date::fromUnixSeconds(1710059400.25);
        QCOMPARE(Json::encode<Json::SecondsSince1970>(at), QJsonValue(1710059400.25));
        QCOMPARE(Json::encode<Json::MillisecondsSince1970>(at), QJsonValue(1710059400250.0));
        QCOMPARE(Json::decode<Json::SecondsSince1970>(QJsonValue(1710059400.25)), at);
        // Milliseconds are also read from a value stored as an integer, not only from a double.
        QCOMPARE(Json::decode<Json::MillisecondsSince1970>(QJsonValue(qint64(1710059400250))), at);
        QVERIFY_THROWS_EXCEPTION(DecodingError, Json::decode<Json::SecondsSince1970>(QJsonValue("1710059400")));
    }

    // Refused rows carry 0.0 as a filler; their seconds are not compared.
    void iso8601Reading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("unixSeconds");

        QTest::newRow("utc") << "2024-03-10T08:30:00Z" << true << 1710059400.0;
        QTest::newRow("offset") << "2024-03-10T16:30:00+08:00" << true << 1710059400.0;
        // The offset is subtracted, so a negative one adds time: 03:00 plus 5:30 is 08:30 UTC.
        QTest::newRow("negative offset") << "2024-03-10T03:00:00-05:30" << true << 1710059400.0;
        QTest::newRow("lower case") << "2024-03-10t08:30:00z" << true << 1710059400.0;
        QTest::newRow("leap day") << "2024-02-29T00:00:00Z" << true << 1709164800.0;
        // A fraction is refused on reading, even though a date may hold one.
        QTest::newRow("fraction") << "2024-03-10T08:30:00.5Z" << false << 0.0;
        QTest::newRow("no zone") << "2024-03-10T08:30:00" << false << 0.0;
        QTest::newRow("space") << "2024-03-10 08:30:00Z" << false << 0.0;
        QTest::newRow("no such day") << "2023-02-29T08:30:00Z" << false << 0.0;
        // Hour 24 is not carried over to midnight of the next day, nor is second 60 below carried
        // into the next minute.
        QTest::newRow("hour 24") << "2024-03-10T24:00:00Z" << false << 0.0;
        QTest::newRow("date only") << "2024-03-10" << false << 0.0;
        QTest::newRow("second 60") << "2024-03-10T08:30:60Z" << false << 0.0;
        QTest::newRow("offset minute 60") << "2024-03-10T08:30:00+08:60" << false << 0.0;
        QTest::newRow("offset without colon") << "2024-03-10T08:30:00+0800" << false << 0.0;
        // Only ASCII digits count; a check for any Unicode digit would let the full-width 2
        // through.
        QTest::newRow("full-width digit") << "２024-03-10T08:30:00Z" << false << 0.0;
        // A plain conversion to a number would read +3 as 3, so the characters themselves must be
        // checked.
        QTest::newRow("sign in a number") << "2024-+3-10T08:30:00Z" << false << 0.0;
        // A single line feed at the end is tolerated, while the letter in the next row is not.
        QTest::newRow("one line feed after it") << "2024-03-10T08:30:00Z\n" << true << 1710059400.0;
        QTest::newRow("text after it") << "2024-03-10T08:30:00Zx" << false << 0.0;
    }

    void iso8601Reading()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(double, unixSeconds);
        if (accepted) {
            QCOMPARE(Json::decode<Json::Iso8601>(QJsonValue(text)).unixSeconds(), unixSeconds);
            return;
        }
        try {
            Json::decode<Json::Iso8601>(QJsonValue(text));
            QFAIL("accepted");
        } catch (const DecodingError &error) {
            // All refused spellings share one description, whichever part is wrong.
            QCOMPARE(error.description(), QStringLiteral("Expected date string to be ISO8601-formatted."));
        }
    }

    void iso8601WritesWholeSecondsInUtc_data()
    {
        QTest::addColumn<double>("unixSeconds");
        QTest::addColumn<QString>("text");

        QTest::newRow("whole") << 1710059400.0 << "2024-03-10T08:30:00Z";
        QTest::newRow("fraction dropped") << 1710059400.999 << "2024-03-10T08:30:00Z";
        // Half a second before 1970 belongs to second -1. Cutting toward zero would give
        // 1970-01-01T00:00:00Z, a later time than the date itself.
        QTest::newRow("before 1970 floors") << -0.5 << "1969-12-31T23:59:59Z";
        QTest::newRow("reference date") << 978307200.0 << "2001-01-01T00:00:00Z";
    }

    void iso8601WritesWholeSecondsInUtc()
    {
        QFETCH(double, unixSeconds);
        QFETCH(QString, text);
        QCOMPARE(Json::encode<Json::Iso8601>(Date::fromUnixSeconds(unixSeconds)).toString(), text);
    }
};

KIVORA_REGISTER_TEST(JsonDateFormsTest)
#include "JsonDateFormsTest.moc"
