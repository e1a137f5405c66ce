// The stored form of a record's bytes fields: what is written reads back byte for byte, and
// Base64 written some other way reads as Qt's lenient decoder reads it. Stored fields read
// without Qt's JSON parser read exactly as through it, whatever the text.
#include "KivoraPlatform/Cloud/CloudError.h"
#include "KivoraPlatform/Cloud/CloudFieldsCoding.h"
#include "tests/support/TestRegistry.h"

#include <QJsonObject>
#include <QTest>

#include <cstring>
#include <functional>
#include <utility>
#include <limits>

using namespace kivora;

namespace {

// Takes a tagged value through the decoder and insists on bytes: std::get throws when the result
// holds another type, so a wrong tag fails the test instead of comparing as empty.
QByteArray bytesOf(const QJsonObject &tagged)
{
    return std::get<QByteArray>(CloudFieldsCoding::decodeValue(tagged, QString()));
}

/// Every value exactly, doubles by their bits (so -0.0 and 0.0 differ), or the error.
QString describe(const std::function<QMap<QString, CloudValue>()> &read)
{
    QMap<QString, CloudValue> values;
    try {
        values = read();
    } catch (const CloudError &error) {
        // Of an error only isServiceError() goes into the text, so two readers may fail with
        // different messages and still count as equal.
        return QStringLiteral("error (service: %1)").arg(error.isServiceError());
    }
    // Comparing with == would hide a difference and invent another: -0.0 == 0.0 holds, while NaN
    // never equals itself. As bits, 0.0 gives "0" and -0.0 gives "8000000000000000".
    auto bits = [](double number) {
        quint64 word = 0;
        std::memcpy(&word, &number, sizeof word);
        return QString::number(word, 16);
    };
    QStringList parts;
    // QMap iterates in key order, so the text does not depend on the order in which a reader
    // inserted the fields.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const CloudValue &value = it.value();
        QString text;
        // The word in front keeps types apart that could hold the same number: a qint64 of 5
        // becomes "int64 5", a double of 5 becomes "double 4014000000000000". A new alternative of
        // CloudValue needs its own branch, since the final else takes whatever is left for a
        // QStringList and std::get would throw.
        if (const auto *string = std::get_if<QString>(&value))
            text = QStringLiteral("string ") + *string;
        else if (const auto *integer = std::get_if<qint64>(&value))
            text = QStringLiteral("int64 %1").arg(*integer);
        else if (const auto *number = std::get_if<double>(&value))
            text = QStringLiteral("double ") + bits(*number);
        else if (const auto *bytes = std::get_if<QByteArray>(&value))
            text = QStringLiteral("bytes ") + QString::fromLatin1(bytes->toHex());
        else if (const auto *date = std::get_if<CloudDate>(&value))
            text = QStringLiteral("date ") + bits(date->secondsSinceReferenceDate);
        else if (const auto *asset = std::get_if<CloudAsset>(&value))
            text = QStringLiteral("asset ") + asset->filePath;
        else
            text = QStringLiteral("list [%1]").arg(std::get<QStringList>(value).join(QStringLiteral("|")));
        parts.append(it.key() + QStringLiteral(" = ") + text);
    }
    return parts.join(u'\n');
}

// The reference writing, in two steps: encode() builds the tagged fields and toStored() turns them
// into text. encodeStored() is measured against it.
QByteArray stored(const QMap<QString, CloudValue> &values)
{
    return CloudFieldsCoding::toStored(CloudFieldsCoding::encode(values));
}

/// Values of every type, with the texts and numbers that are hard to write.
QList<std::pair<const char *, QMap<QString, CloudValue>>> valueTable()
{
    const QString asset = QStringLiteral("0123456789abcdef0123456789abcdef");
    // Byte arrays that contain a zero are given with their length, since a plain C string would
    // end there. 9007199254740993.0 is 2^53 + 1, which a double cannot hold; it becomes
    // 9007199254740992. 5e-324 is the smallest positive double. JSON has no number for infinity or
    // NaN, so "finite extreme numbers" leaves them out: its values are still compared if the row
    // before it reads as an error.
    return {
        {"no fields", {}},
        {"every type", {{QStringLiteral("name"), QStringLiteral("Ann")},
          {QStringLiteral("count"), qint64(-42)},
          {QStringLiteral("score"), 0.1},
          {QStringLiteral("photo"), QByteArray("\x00\xffxy", 4)},
          {QStringLiteral("born"), CloudDate{123456.789}},
          {QStringLiteral("backup"), CloudAsset{asset}},
          {QStringLiteral("tags"), QStringList{QStringLiteral("a"), QString()}}}},
        {"text to escape", {{QStringLiteral("k\"ey"), QStringLiteral("a\\b\"c\n\t\u0001")},
          {QStringLiteral("list"), QStringList{QStringLiteral("\"")}}}},
        {"text beyond ASCII", {{QStringLiteral("名字"), QStringLiteral("小明 \U0001F600")},
          {QStringLiteral("tags"), QStringList{QStringLiteral("语文")}}}},
        {"extreme numbers", {{QStringLiteral("a"), std::numeric_limits<qint64>::min()},
          {QStringLiteral("b"), std::numeric_limits<qint64>::max()},
          {QStringLiteral("c"), -0.0},
          {QStringLiteral("d"), 1e300},
          {QStringLiteral("e"), 5e-324},
          {QStringLiteral("f"), 9007199254740993.0},
          {QStringLiteral("g"), 3.0},
          {QStringLiteral("h"), std::numeric_limits<double>::infinity()},
          {QStringLiteral("i"), std::numeric_limits<double>::quiet_NaN()},
          {QStringLiteral("j"), CloudDate{-0.5}}}},
        {"finite extreme numbers", {{QStringLiteral("a"), std::numeric_limits<qint64>::min()},
          {QStringLiteral("c"), -0.0},
          {QStringLiteral("d"), -1e300},
          {QStringLiteral("e"), 5e-324},
          {QStringLiteral("f"), 9007199254740993.0},
          {QStringLiteral("g"), 3.0},
          {QStringLiteral("j"), CloudDate{-0.5}}}},
        {"a lone surrogate", {{QStringLiteral("s"), QString(QChar(0xd800))}}},
        {"empty texts and lists", {{QString(), QString()},
          {QStringLiteral("l"), QStringList()},
          {QStringLiteral("b"), QByteArray()}}},
    };
}

} // namespace

// Qt Test pairs each slot with the one of the same name ending in _data and runs it once per row.
// Apart from the round trip of bytes and the test of desired keys, no expected result is spelled
// out: it is computed through Qt on the spot, so a row says which input matters, not what it
// should read as.
class CloudFieldsCodingTest : public QObject {
    Q_OBJECT

private slots:
    void bytesReadBackAsWritten_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray everyByte;
        // The counter is an int because a char could not reach 256 and the loop would not end.
        for (int value = 0; value < 256; ++value)
            everyByte.append(char(value));
        // Base64 works in groups of three bytes, so the lengths from 0 to 4 cover no group, both
        // kinds of padded group, a full group, and a full group followed by a padded one.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one byte") << QByteArray("\xff");
        QTest::newRow("two bytes") << QByteArray("\x00\x80", 2);
        QTest::newRow("three bytes") << QByteArray("abc");
        QTest::newRow("four bytes") << QByteArray("abcd");
        QTest::newRow("every byte value") << everyByte;
        // 256 bytes are 85 groups and one byte over, which needs padding; 255 are exactly 85
        // groups and need none. Both ends of a long input are thereby tried.
        QTest::newRow("every byte value but one") << everyByte.left(255);
    }

    void bytesReadBackAsWritten()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(bytesOf(CloudFieldsCoding::encodeValue(bytes)), bytes);
    }

    void otherBase64ReadsAsQtReadsIt_data()
    {
        QTest::addColumn<QString>("text");
        // Without further options, Qt skips characters outside the standard alphabet and drops
        // bits that do not fill a byte. "QUI" gives the two bytes "AB", and "-_8=" gives nothing,
        // as only the 8 counts and six bits make no byte.
        QTest::newRow("without padding") << QStringLiteral("QUI");
        QTest::newRow("a space inside") << QStringLiteral("QU JD");
        QTest::newRow("the URL alphabet") << QStringLiteral("-_8=");
        // Padding does not start a new group in Qt's decoder, it is merely skipped: the bits run
        // on, and the result is 41 04 14 24 in hex, not "A" followed by "ABC".
        QTest::newRow("padding inside") << QStringLiteral("QQ==QUJD");
        QTest::newRow("padding not at the end of a group") << QStringLiteral("QQ=A");
        // The R carries four bits beyond the first byte, 0001, which are dropped: this reads as
        // "A", just as "QQ==" does.
        QTest::newRow("loose bits after the last byte") << QStringLiteral("QR==");
        QTest::newRow("a letter beyond Latin-1") << QStringLiteral("QUJ\u00e9");
        QTest::newRow("three padding signs") << QStringLiteral("Q===");
    }

    void otherBase64ReadsAsQtReadsIt()
    {
        QFETCH(QString, text);
        // Built by hand, since encodeValue() would only give the writer's own spelling of Base64.
        const QJsonObject tagged{{QStringLiteral("t"), QStringLiteral("bytes")}, {QStringLiteral("v"), text}};
        QCOMPARE(bytesOf(tagged), QByteArray::fromBase64(text.toLatin1()));
    }

    void storedFieldsReadAsQtReadsThem_data()
    {
        QTest::addColumn<QByteArray>("text");
        // The writing happens outside describe(), so only errors of reading are compared; a writer
        // that throws is not turned into text.
        for (const auto &[name, values] : valueTable())
            QTest::newRow(name) << stored(values);
        // Text written some other way: by hand, by an older program, or damaged.
        QTest::newRow("spaces") << QByteArray(R"({ "a": {"t": "string", "v": "x"} })");
        QTest::newRow("keys in another order") << QByteArray(R"({"a":{"v":"x","t":"string"}})");
        QTest::newRow("an escape") << QByteArray(R"({"a":{"t":"string","v":"é"}})");
        QTest::newRow("minus zero written") << QByteArray(R"({"a":{"t":"double","v":-0}})");
        // Twenty digits, more than even an unsigned 64-bit integer holds, so a reader that
        // collects whole numbers in an integer would overflow here.
        QTest::newRow("a whole number beyond 64 bits") << QByteArray(R"({"a":{"t":"date","v":99999999999999999999}})");
        QTest::newRow("an integer as a number") << QByteArray(R"({"a":{"t":"int64","v":5}})");
        QTest::newRow("an integer with a plus") << QByteArray(R"({"a":{"t":"int64","v":"+5"}})");
        // This is 2^63, one more than the largest qint64.
        QTest::newRow("an integer too large") << QByteArray(R"({"a":{"t":"int64","v":"9223372036854775808"}})");
        QTest::newRow("a double as text") << QByteArray(R"({"a":{"t":"double","v":"1.5"}})");
        QTest::newRow("Base64 without padding") << QByteArray(R"({"a":{"t":"bytes","v":"QUI"}})");
        QTest::newRow("an asset of another form") << QByteArray(R"({"a":{"t":"asset","v":"../secret"}})");
        QTest::newRow("an unknown type") << QByteArray(R"({"a":{"t":"colour","v":"red"}})");
        QTest::newRow("a list of numbers") << QByteArray(R"({"a":{"t":"stringList","v":[1,2]}})");
        // Which of the two values wins is left to Qt's parser; the direct reader has to choose the
        // same one.
        QTest::newRow("a key twice") << QByteArray(R"({"a":{"t":"string","v":"x"},"a":{"t":"string","v":"y"}})");
        // An ordinary literal, because a raw one would keep \xff and \xfe as typed characters
        // instead of making them bytes.
        QTest::newRow("bad UTF-8") << QByteArray("{\"a\":{\"t\":\"string\",\"v\":\"\xff\xfe\"}}");
        // The object's closing brace is among the bytes lost, so the text ends inside the object.
        QTest::newRow("cut short") << stored({{QStringLiteral("a"), QStringLiteral("xyz")}}).chopped(3);
        QTest::newRow("something after") << stored({{QStringLiteral("a"), QStringLiteral("xyz")}}) + "x";
        QTest::newRow("not an object") << QByteArray("[]");
        QTest::newRow("empty") << QByteArray();
    }

    void storedFieldsReadAsQtReadsThem()
    {
        QFETCH(QByteArray, text);
        const QString folder = QStringLiteral("/cloud/assets");
        const QString expected = describe([&] {
            return CloudFieldsCoding::decode(CloudFieldsCoding::fromStored(text), folder);
        });
        // With std::nullopt no field is filtered out, which makes the result comparable with
        // decode(), where all fields are read.
        QCOMPARE(describe([&] { return CloudFieldsCoding::decodeStored(text, folder, std::nullopt); }), expected);
    }

    void fieldsWrittenDirectlyReadAsQtsWriting_data()
    {
        // The column holds an index into valueTable(), and the test builds the table again to look
        // it up. This works because the table is a fixed list that has the same order at each
        // call.
        QTest::addColumn<int>("row");
        const auto table = valueTable();
        for (int row = 0; row < table.size(); ++row)
            QTest::newRow(table[row].first) << row;
    }

    void fieldsWrittenDirectlyReadAsQtsWriting()
    {
        QFETCH(int, row);
        const QMap<QString, CloudValue> values = valueTable()[row].second;
        const QString folder = QStringLiteral("/cloud/assets");
        auto readByQt = [&](const QByteArray &text) {
            return describe([&] { return CloudFieldsCoding::decode(CloudFieldsCoding::fromStored(text), folder); });
        };
        const QByteArray direct = CloudFieldsCoding::encodeStored(values);
        // Compares what the two writings read as, not their bytes, so encodeStored() is free to
        // spell a value differently.
        QCOMPARE(readByQt(direct), readByQt(stored(values)));
        // The direct reader is tried on the direct writer's text too, against Qt's reading of it,
        // so a mistake shared by both cannot cancel out.
        QCOMPARE(describe([&] { return CloudFieldsCoding::decodeStored(direct, folder, std::nullopt); }),
                 readByQt(direct));
    }

    void storedFieldsKeepOnlyTheDesiredKeys()
    {
        const QByteArray text = stored({{QStringLiteral("a"), QStringLiteral("x")},
                                        {QStringLiteral("b"), qint64(2)},
                                        {QStringLiteral("c"), QStringList{QStringLiteral("y")}}});
        // "z" is not in the text: a desired key without a field adds no entry and is no error.
        const QMap<QString, CloudValue> values =
            CloudFieldsCoding::decodeStored(text, QString(), QStringList{QStringLiteral("b"), QStringLiteral("z")});
        QCOMPARE(values.keys(), QStringList{QStringLiteral("b")});
        QCOMPARE(std::get<qint64>(values.value(QStringLiteral("b"))), qint64(2));
        // A field not asked for is not read: one of unknown type does not fail the record.
        const QByteArray mixed(R"({"a":{"t":"colour","v":"red"},"b":{"t":"string","v":"x"}})");
        // The unwanted field comes first, so the reader has to get past the whole of it to find
        // "b".
        QCOMPARE(CloudFieldsCoding::decodeStored(mixed, QString(), QStringList{QStringLiteral("b")}).keys(),
                 QStringList{QStringLiteral("b")});
    }
};

KIVORA_REGISTER_TEST(CloudFieldsCodingTest)
#include "CloudFieldsCodingTest.moc"
