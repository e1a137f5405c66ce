/*
 * Checks reading and writing single members of a JSON object through ObjectReader and
 * ObjectWriter. The reader offers required, optional and fallback access, and the tests fix how
 * each treats an absent, null, valid or wrongly typed member. The last test writes one date in
 * several forms and reads each back, which works only if both sides name the same form for a key.
 */
#include "KivoraCore/Foundation/Json.h"
#include "tests/support/StandardMetaTypes.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;


class JsonObjectTest : public QObject {
    Q_OBJECT

private slots:
    void readerTellsAbsentNullAndPresentApart_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<bool>("requiredFails");
        QTest::addColumn<std::optional<qint64>>("optional");
        QTest::addColumn<qint64>("withFallback");

        // Absent and null have the same outcome: required access throws, optional access is empty,
        // and the fallback -1 is used.
        QTest::newRow("absent") << QJsonObject{} << true << std::optional<qint64>() << qint64(-1);
        QTest::newRow("null") << QJsonObject{{"n", QJsonValue::Null}} << true << std::optional<qint64>() << qint64(-1);
        QTest::newRow("present") << QJsonObject{{"n", 4}} << false << std::optional<qint64>(4) << qint64(4);
    }

    void readerTellsAbsentNullAndPresentApart()
    {
        QFETCH(QJsonObject, object);
        QFETCH(bool, requiredFails);
        QFETCH(std::optional<qint64>, optional);
        QFETCH(qint64, withFallback);

        const Json::ObjectReader reader(object);
        // The optional may be dereferenced in the else branch because the only row that does not
        // fail there holds 4.
        if (requiredFails)
            QVERIFY_THROWS_EXCEPTION(DecodingError, reader.required<qint64>("n"));
        else
            QCOMPARE(reader.required<qint64>("n"), *optional);
        QCOMPARE(reader.optional<qint64>("n"), optional);
        QCOMPARE(reader.value<qint64>("n", -1), withFallback);
    }

    // Optional access and a fallback excuse only a missing or null member. The string "4" still
    // throws, so malformed data is not hidden behind a default.
    void wrongTypeFailsEvenWhereAbsenceWouldNot()
    {
        const Json::ObjectReader reader(QJsonObject{{"n", "4"}});
        QVERIFY_THROWS_EXCEPTION(DecodingError, reader.optional<qint64>("n"));
        QVERIFY_THROWS_EXCEPTION(DecodingError, reader.value<qint64>("n", 0));
    }

    void readerNeedsAnObject()
    {
        try {
            Json::ObjectReader reader(QJsonValue("text"));
            QFAIL("a string was read as an object");
        } catch (const DecodingError &error) {
            // The failure is at the outermost value, so there is no path to report.
            QCOMPARE(error.codingPath(), QString());
            QCOMPARE(error.description(), QStringLiteral("Expected an object but found a string instead."));
        }
    }

    // The template argument picks the form for one member only; without it, a date is written as
    // seconds since 2001.
    void strategiesNameAnotherFormForOneMember()
    {
        const Date at = Date::fromUnixSeconds(1710059400);
        const QJsonObject object = Json::ObjectWriter()
                                       .set<Json::Iso8601>("at", at)
                                       .set<Json::MillisecondsSince1970>("ms", at)
                                       .setOptional<Json::SecondsSince1970>("unix", std::optional<Date>(at))
                                       .setOptional<Json::SecondsSince1970>("none", std::optional<Date>())
                                       .set("default", at)
                                       .object();
        // The key "none" is missing because its optional was empty. The default form is 1710059400
        // - 978307200 = 731752200, counted from the start of 2001.
        QCOMPARE(object, (QJsonObject{{"at", "2024-03-10T08:30:00Z"}, {"ms", 1710059400000.0}, {"unix", 1710059400.0},
                                      {"default", 731752200.0}}));

        const Json::ObjectReader reader(object);
        QCOMPARE(reader.required<Json::Iso8601>("at"), at);
        QCOMPARE(reader.required<Json::MillisecondsSince1970>("ms"), at);
        QCOMPARE(reader.optional<Json::SecondsSince1970>("unix"), std::optional<Date>(at));
        QCOMPARE(reader.optional<Json::SecondsSince1970>("none"), std::optional<Date>());
        // The fallback is returned as it stands, a Date and not ISO text, because the key was
        // never written.
        QCOMPARE(reader.value<Json::Iso8601>("none", Date(5)), Date(5));
        QCOMPARE(reader.required<Date>("default"), at);
    }
};

KIVORA_REGISTER_TEST(JsonObjectTest)
#include "JsonObjectTest.moc"
