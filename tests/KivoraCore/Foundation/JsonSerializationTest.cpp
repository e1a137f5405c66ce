/*
 * Checks the JSON coder from both ends: values are serialized and compared with exact bytes, and
 * text is parsed back and compared with the values it came from. A slot whose name ends in _data
 * fills a table, and the slot of the same name without that ending runs once for each row, taking
 * its columns with QFETCH. Objects with several keys are written with sortedKeys, so that the
 * expected text does not depend on insertion order.
 */
#include "tests/KivoraCore/Foundation/JsonTestRecords.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <bit>
#include <cmath>
#include <limits>

using namespace kivora;
using namespace kivora::testing;

namespace {

// The title mixes non-ASCII text, quotes and a backslash, and note stays unset, so one record
// covers escaping and a left-out optional.
Link sampleLink()
{
    Link link;
    link.id = QUuid::fromString(QStringLiteral("6f1c2b3a-4d5e-4f60-8a7b-9c0d1e2f3a4b"));
    link.title = QStringLiteral("数学 \"A\"\\");
    link.url = QStringLiteral("https://example.com/a?b=1");
    link.count = 3;
    link.ratio = 0.5;
    return link;
}

} // namespace

class JsonSerializationTest : public QObject {
    Q_OBJECT

private slots:
    void smallRecordWithSortedKeys()
    {
        // The id is read from lowercase text but written in uppercase, slashes are escaped by
        // default, and the unset note gives no key at all, not a null.
        const QByteArray expected = "{\"count\":3,\"id\":\"6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B\",\"ratio\":0.5,"
                                    "\"title\":\"数学 \\\"A\\\"\\\\\",\"url\":\"https:\\/\\/example.com\\/a?b=1\"}";
        QCOMPARE(Json::serialize(sampleLink().toJson(), {.sortedKeys = true}), expected);
    }

    void slashesUnescapedOnRequest()
    {
        // Sorted keys put url last, so checking the end of the text is enough.
        const QByteArray text =
            Json::serialize(sampleLink().toJson(), {.sortedKeys = true, .withoutEscapingSlashes = true});
        QVERIFY2(text.endsWith("\"url\":\"https://example.com/a?b=1\"}"), text.constData());
    }

    void sortedKeysFollowCodePointsNotUtf16Units()
    {
        // The fullwidth letter is U+FF21 and the emoji U+1F600. In UTF-16 the emoji starts with
        // the unit D83D, which is below FF21, so comparing units would put it first; comparing
        // code points puts it last.
        const QJsonObject object{{"Ａ", 1}, {"😀", 2}, {"b", 3}, {"B", 4}, {"é", 5}};
        QCOMPARE(Json::serialize(object, {.sortedKeys = true}), QByteArray("{\"B\":4,\"b\":3,\"é\":5,\"Ａ\":1,\"😀\":2}"));
    }

    void stringEscapes()
    {
        // Control characters below 0x20 are escaped, with the short form where JSON has one; 0x7f
        // and non-ASCII characters go out as they are.
        const QString text = QString::fromUtf8("\x01\x1f\b\f\n\r\t\"\\/\x7f é😀");
        QCOMPARE(Json::serialize(text), QByteArray("\"\\u0001\\u001f\\b\\f\\n\\r\\t\\\"\\\\\\/\x7f é😀\""));
        QCOMPARE(Json::parse(Json::serialize(text)), QJsonValue(text));
    }

    void numbers_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QByteArray>("text");

        QTest::newRow("whole double") << QJsonValue(3.0) << QByteArray("3");
        QTest::newRow("negative fraction") << QJsonValue(-0.5) << QByteArray("-0.5");
        QTest::newRow("shortest round trip") << QJsonValue(0.1 + 0.2) << QByteArray("0.30000000000000004");
        // Doubles of this size lie about 1.2e-7 apart, so 16 digits already name the value and the
        // literal's further digits are lost.
        QTest::newRow("date") << QJsonValue(726556800.123456789) << QByteArray("726556800.1234568");
        QTest::newRow("tiny") << QJsonValue(5e-324) << QByteArray("5e-324");
        QTest::newRow("huge") << QJsonValue(1e300) << QByteArray("1e+300");
        // This is one more than the largest qint64, so the digits cannot come from a conversion to
        // that type.
        QTest::newRow("2^63 as double") << QJsonValue(9223372036854775808.0) << QByteArray("9223372036854775808");
        QTest::newRow("int64 min") << QJsonValue(std::numeric_limits<qint64>::min())
                                   << QByteArray("-9223372036854775808");
        // No double holds this number; a detour through double would give 9007199254740992.
        QTest::newRow("2^53 + 1") << QJsonValue(qint64(9007199254740993)) << QByteArray("9007199254740993");
    }

    void numbers()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QByteArray, text);
        QCOMPARE(Json::serialize(value), text);
    }

    void doublesSurviveTextBitForBit_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("date") << 726556800.123456789;
        QTest::newRow("0.1 + 0.2") << 0.1 + 0.2;
        QTest::newRow("smallest subnormal") << 5e-324;
        QTest::newRow("largest") << std::numeric_limits<double>::max();
        QTest::newRow("negative tiny") << -1.2345678901234567e-300;
        QTest::newRow("beyond 2^53") << 9007199254740994.0 * 3;
        QTest::newRow("one third") << 1.0 / 3.0;
    }

    void doublesSurviveTextBitForBit()
    {
        QFETCH(double, value);
        const double asNumber = Json::decode<double>(Json::parse(Json::serialize(Json::encode(value))));
        // QCOMPARE on two doubles allows a small relative difference, so the bits are compared as
        // integers instead.
        QCOMPARE(std::bit_cast<quint64>(asNumber), std::bit_cast<quint64>(value));
        const Date asDate = Json::decode<Date>(Json::parse(Json::serialize(Json::encode(Date(value)))));
        QCOMPARE(std::bit_cast<quint64>(asDate.secondsSinceReferenceDate()), std::bit_cast<quint64>(value));
    }

    void nestedValuesRoundTripAsTheSameText()
    {
        // The text has sorted keys and no spaces, which is why it can serve as both input and
        // expected output.
        const QByteArray text = "[{\"a\":[null,true,false,{}],\"b\":[]},\"x\",-1.5]";
        QCOMPARE(Json::serialize(Json::parse(text), {.sortedKeys = true}), text);
    }

    void parseTakesAnySingleValue_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QJsonValue>("value");

        QTest::newRow("number") << QByteArray(" 3.5 ") << QJsonValue(3.5);
        QTest::newRow("string") << QByteArray("\"a\\/b\"") << QJsonValue("a/b");
        QTest::newRow("true") << QByteArray("true") << QJsonValue(true);
        QTest::newRow("null") << QByteArray("null") << QJsonValue(QJsonValue::Null);
        QTest::newRow("object") << QByteArray("{\"a\":1}") << QJsonValue(QJsonObject{{"a", 1}});
    }

    void parseTakesAnySingleValue()
    {
        QFETCH(QByteArray, text);
        QFETCH(QJsonValue, value);
        QCOMPARE(Json::parse(text), value);
    }

    // Some rows would look better inside added brackets: 1,2 would become an array of two numbers.
    // On its own each text has to fail.
    void parseRefusesMalformedText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("two values") << QByteArray("1 2");
        QTest::newRow("two values with comma") << QByteArray("1,2");
        QTest::newRow("missing value") << QByteArray("{\"a\":}");
        QTest::newRow("trailing comma") << QByteArray("[1,]");
        QTest::newRow("open string") << QByteArray("\"abc");
        QTest::newRow("single quotes") << QByteArray("{'a':1}");
        QTest::newRow("closing bracket") << QByteArray("1],[2");
    }

    void parseRefusesMalformedText()
    {
        QFETCH(QByteArray, text);
        // Reaching QFAIL means the parser accepted the text; the message then shows what it made
        // of it.
        try {
            const QJsonValue value = Json::parse(text);
            QFAIL(qPrintable("parsed as " + Json::serialize(value)));
        } catch (const DecodingError &error) {
            QVERIFY2(error.description().startsWith("The given data was not valid JSON"), error.what());
            // What a person reads is the Chinese sentence alone.
            QCOMPARE(QString::fromUtf8(error.what()), DecodingError::sentence);
        }
    }

    void valuesWithoutJsonTextAreRefused()
    {
        // This checks only the exception's type, and ends the slot if nothing is thrown. The try
        // below can therefore do without a QFAIL and look just at the texts.
        QVERIFY_THROWS_EXCEPTION(EncodingError, Json::serialize(QJsonValue(QJsonValue::Undefined)));
        try {
            Json::serialize(QJsonValue(QJsonValue::Undefined));
        } catch (const EncodingError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), EncodingError::sentence);
            QVERIFY(error.description().contains("undefined"));
        }
        // JSON has no NaN; placing it in an array shows that the refusal also reaches nested
        // values.
        QVERIFY_THROWS_EXCEPTION(EncodingError, Json::serialize(QJsonArray{std::nan("")}));
    }
};

KIVORA_REGISTER_TEST(JsonSerializationTest)
#include "JsonSerializationTest.moc"
