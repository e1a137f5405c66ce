/*
 * Checks how records and single values are turned into JSON and back, and how bad input is
 * refused. A sample record with awkward values goes through text and must come back equal, while
 * other tests pin the exact written forms. For refusals, a valid profile text is broken one member
 * at a time and decoded inside a household, so that the reported path and description can be
 * compared. The written forms and the messages are compared literally, so a change to either has
 * to be made here as well.
 */
#include "tests/KivoraCore/Foundation/JsonTestRecords.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace kivora;
using namespace kivora::testing;

namespace {

// Given in lower case on purpose: the expected JSON holds the same id in upper case.
const QUuid firstId = QUuid::fromString(QStringLiteral("6f1c2b3a-4d5e-4f60-8a7b-9c0d1e2f3a4b"));
const QUuid secondId = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-0000000000ff"));

// Builds a profile whose values are easy to damage on the way through JSON: a large integer, raw
// bytes, an empty string, a gap in a list and ids as keys.
Profile sampleProfile()
{
    Profile profile;
    profile.id = firstId;
    profile.name = QStringLiteral("小明 / Ming");
    // Passing through a double would turn it into 9007199254740992.
    profile.stars = 9007199254740993; // 2^53 + 1: no double holds it
    profile.age = -7;
    // The sum is 0.30000000000000004 rather than 0.3, so it survives only if all 17 significant
    // digits are written.
    profile.height = 0.1 + 0.2;
    profile.archived = true;
    profile.createdAt = Date(726556800.123456789);
    // The length 9 must be given because the first byte is zero: read as a C string, the image
    // would be empty.
    profile.avatar = Avatar{QByteArray("\x00\xff\x10 image", 9), Mood::grumpy};
    profile.tags = {QStringLiteral("数学"), QString()};
    // The empty score must keep its place in the list, so it is written as null instead of being
    // skipped.
    profile.scores = {3, std::nullopt, -1};
    profile.levels = {{QStringLiteral("math"), Level::high}, {QStringLiteral("reading"), Level::low}};
    // A map keyed by ids is written as a flat array of key, value, key, value, unlike the
    // string-keyed levels above, which become an object.
    profile.lastSeen = {{firstId, Date(1.5)}, {secondId, Date(-2)}};
    profile.action = Action::move(3, -4);
    return profile;
}

/// A valid profile as JSON text, for the refusal table to break one member at a time.
const char *const profileText = R"({
    "id": "6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B", "name": "Ming", "stars": 3, "age": 9, "height": 1.25,
    "archived": false, "createdAt": 726556800, "avatar": {"image": "QUJD", "mood": "happy"},
    "tags": ["a"], "scores": [1, null], "levels": {"math": 10},
    "lastSeen": ["6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B", 5], "action": {"close": {}}
})";

// Puts the profile at index 0 of a household, so the paths in decoding errors begin with
// profiles[0] and show that nesting is tracked.
QJsonObject householdWithProfile(const QJsonObject &profile)
{
    return QJsonObject{{QStringLiteral("profiles"), QJsonArray{profile}}};
}

} // namespace

class JsonCodingTest : public QObject {
    Q_OBJECT

private slots:
    void recordRoundTripsThroughText()
    {
        // The second profile is default-constructed, so a record nobody filled in has to survive
        // the trip too.
        const HouseholdRecord household{{sampleProfile(), Profile{}}};
        const QByteArray text = Json::serialize(household.toJson());
        QCOMPARE(HouseholdRecord::fromJson(Json::parse(text)), household);
    }

    // Pins the form of single members. A round trip alone would still pass if writing and reading
    // changed together, but stored data would then no longer match.
    void membersUseTheAgreedForms()
    {
        const QJsonObject json = sampleProfile().toJson().toObject();
        QCOMPARE(json.value("id").toString(), QStringLiteral("6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B"));
        QCOMPARE(json.value("createdAt").toDouble(), 726556800.123456789);
        // The nine image bytes make twelve Base64 characters: 00 FF 10 gives AP8Q, and the rest
        // follows in groups of three.
        QCOMPARE(json.value("avatar").toObject().value("image").toString(), QStringLiteral("AP8QIGltYWdl"));
        QCOMPARE(json.value("avatar").toObject().value("mood").toString(), QStringLiteral("grumpy"));
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of macro arguments.
        QCOMPARE(json.value("scores").toArray(), (QJsonArray{3, QJsonValue::Null, -1}));
        // Levels are written as their raw numbers, high as 20 and low as 10, whereas the mood
        // above is written as a string.
        QCOMPARE(json.value("levels").toObject(), (QJsonObject{{"math", 20}, {"reading", 10}}));
        QCOMPARE(json.value("action").toObject(), (QJsonObject{{"move", QJsonObject{{"x", 3}, {"y", -4}}}}));
        const QJsonArray lastSeen = json.value("lastSeen").toArray();
        // Two entries give four elements, with keys at the even indexes and values at the odd
        // ones.
        QCOMPARE(lastSeen.size(), 4);
        // Only the case of the keys is checked here, without assuming which id comes first; the
        // decoding below checks the pairs.
        for (const qsizetype key : {0, 2})
            QCOMPARE(lastSeen.at(key).toString(), lastSeen.at(key).toString().toUpper());
        QCOMPARE((Json::decode<QMap<QUuid, Date>>(lastSeen)),
                 (QMap<QUuid, Date>{{firstId, Date(1.5)}, {secondId, Date(-2)}}));
    }

    void base64IsPaddedStandardAlphabet()
    {
        // The bytes FB FF split into the six-bit groups 62, 63 and 60, which are +, / and 8, plus
        // one padding character. The URL-safe alphabet would write - and _ instead.
        QCOMPARE(Json::encode(QByteArray("\xfb\xff", 2)).toString(), QStringLiteral("+/8="));
        QCOMPARE(Json::decode<QByteArray>(QJsonValue("+/8=")), QByteArray("\xfb\xff", 2));
        // An empty string is valid Base64 for no bytes, not an error.
        QCOMPARE(Json::decode<QByteArray>(QJsonValue("")), QByteArray());
    }

    void uuidReadsEitherCase()
    {
        QCOMPARE(Json::decode<QUuid>(QJsonValue("6f1c2b3a-4d5e-4f60-8a7b-9c0d1e2f3a4b")), firstId);
        QCOMPARE(Json::decode<QUuid>(QJsonValue("6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B")), firstId);
    }

    void uuidTextIsUpperCaseWithoutBraces_data()
    {
        QTest::addColumn<QUuid>("id");
        QTest::addColumn<QString>("text");
        QTest::newRow("letters") << firstId << QStringLiteral("6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B");
        QTest::newRow("digits and f") << secondId << QStringLiteral("00000000-0000-0000-0000-0000000000FF");
        QTest::newRow("null") << QUuid() << QStringLiteral("00000000-0000-0000-0000-000000000000");
        // This id contains each letter from a to f, so one left in lower case would show.
        QTest::newRow("every hex letter")
            << QUuid::fromString(QStringLiteral("abcdefab-cdef-4abc-8def-abcdefabcdef"))
            << QStringLiteral("ABCDEFAB-CDEF-4ABC-8DEF-ABCDEFABCDEF");
    }

    void uuidTextIsUpperCaseWithoutBraces()
    {
        QFETCH(QUuid, id);
        QFETCH(QString, text);
        QCOMPARE(uuidText(id), text);
        // The text must also read back to the same id.
        QCOMPARE(QUuid::fromString(uuidText(id)), id);
    }

    // Both spellings name the same id, so the four elements give one entry. The later value 2
    // replaces 1, and encoding writes the key once, in upper case.
    void uuidDictionaryKeepsTheLaterOfRepeatedKeys()
    {
        const QJsonArray array{"00000000-0000-0000-0000-0000000000FF", 1, "00000000-0000-0000-0000-0000000000ff", 2};
        const auto map = Json::decode<QMap<QUuid, qint64>>(array);
        QCOMPARE(map.size(), 1);
        QCOMPARE(map.value(secondId), 2);
        QCOMPARE(Json::encode(map), (QJsonArray{"00000000-0000-0000-0000-0000000000FF", 2}));
    }

    void optionalMembersAreLeftOutAndNullReadsAsAbsent()
    {
        Profile profile = sampleProfile();
        profile.avatar.reset();
        // An empty optional leaves no key behind; it is not written as null.
        QVERIFY(!profile.toJson().toObject().contains("avatar"));

        QJsonObject json = profile.toJson().toObject();
        // Reading is more lenient than writing: null counts as absent, and a member the record
        // does not know is ignored. The result must equal the profile without an avatar.
        json.insert("avatar", QJsonValue::Null);
        json.insert("somethingNew", QJsonObject{{"ignored", true}});
        QCOMPARE(Profile::fromJson(json), profile);
    }

    // Integers must not pass through a double on the way to text or back. The largest qint64,
    // 9223372036854775807, would otherwise become 9223372036854775808.
    void largeIntegersStayExact()
    {
        for (const qint64 value : {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(),
                                   qint64(9007199254740993)}) {
            const QByteArray text = Json::serialize(Json::encode(value));
            QCOMPARE(text, QByteArray::number(value));
            QCOMPARE(Json::decode<qint64>(Json::parse(text)), value);
        }
    }

    // Accepted rows leave the description empty, and refused rows carry 0 as a filler that is not
    // compared.
    void checkedInteger_data()
    {
        QTest::addColumn<QJsonValue>("json");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qint64>("integer");
        QTest::addColumn<QString>("description");

        // A number stored as a double is accepted as long as it has no fractional part.
        QTest::newRow("whole double") << QJsonValue(3.0) << true << qint64(3) << QString();
        QTest::newRow("negative") << QJsonValue(-12) << true << qint64(-12) << QString();
        QTest::newRow("int64 max") << QJsonValue(std::numeric_limits<qint64>::max()) << true
                                   << std::numeric_limits<qint64>::max() << QString();
        QTest::newRow("fraction") << QJsonValue(3.5) << false << qint64(0)
                                  << QStringLiteral("Parsed JSON number <3.5> is not an integer.");
        QTest::newRow("beyond 64 bits") << QJsonValue(1e19) << false << qint64(0)
                                        << QStringLiteral("Parsed JSON number <1e+19> does not fit in a 64-bit integer.");
        // This is one more than the largest qint64. That maximum itself rounds up to 2^63 as a
        // double, so a range check that compares doubles with <= would let this value in.
        QTest::newRow("2^63") << QJsonValue(9223372036854775808.0) << false << qint64(0)
                              << QStringLiteral("Parsed JSON number <9.2233720368547758e+18> does not fit in a 64-bit integer.");
        // Infinity gets a message of its own instead of being reported as out of range.
        QTest::newRow("infinity") << QJsonValue(std::numeric_limits<double>::infinity()) << false << qint64(0)
                                  << QStringLiteral("Number inf is not finite.");
        QTest::newRow("nan kept in an array") << QJsonArray{std::nan("")}.at(0) << false << qint64(0)
                                              << QStringLiteral("Number nan is not finite.");
        // A string of digits is not converted to a number.
        QTest::newRow("string") << QJsonValue("3") << false << qint64(0)
                                << QStringLiteral("Expected an integer but found a string instead.");
        QTest::newRow("boolean") << QJsonValue(true) << false << qint64(0)
                                 << QStringLiteral("Expected an integer but found a boolean instead.");
    }

    void checkedInteger()
    {
        QFETCH(QJsonValue, json);
        QFETCH(bool, accepted);
        QFETCH(qint64, integer);
        QFETCH(QString, description);
        try {
            const qint64 result = Json::checkedInteger(json);
            // Reached only if nothing was thrown, so a refused row that decodes fails here; the
            // catch block does the reverse for accepted rows.
            QVERIFY(accepted);
            QCOMPARE(result, integer);
        } catch (const DecodingError &error) {
            QVERIFY2(!accepted, error.what());
            QCOMPARE(error.description(), description);
        }
    }

    // The narrower type has its own limit: 2147483648 is a valid 64-bit integer, but one too many
    // for an int.
    void narrowIntegersRefuseWhatDoesNotFit()
    {
        QCOMPARE(Json::decode<int>(QJsonValue(2147483647)), 2147483647);
        QVERIFY_THROWS_EXCEPTION(DecodingError, Json::decode<int>(QJsonValue(qint64(2147483648))));
    }

    // Each row replaces or removes one member and states where decoding must fail and why. Paths
    // join members with dots and give array positions in brackets.
    void refusals_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QByteArray>("value"); // JSON text; empty removes the member
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("description");

        const auto row = [](const char *name, const char *member, const char *value, const char *path,
                            const char *description) {
            QTest::newRow(name) << QString::fromUtf8(member) << QByteArray(value) << QString::fromUtf8(path)
                                << QString::fromUtf8(description);
        };
        // The path names the enclosing profile, because a missing member has no position of its
        // own.
        row("missing key", "name", "", "profiles[0]", "No value associated with key \"name\".");
        row("number for string", "name", "5", "profiles[0].name", "Expected a string but found a number instead.");
        row("string for integer", "stars", "\"5\"", "profiles[0].stars", "Expected an integer but found a string instead.");
        row("fraction for integer", "stars", "2.5", "profiles[0].stars", "Parsed JSON number <2.5> is not an integer.");
        // An explicit null is reported at the member itself, as a wrong type and not as a missing
        // key.
        row("null for required", "stars", "null", "profiles[0].stars", "Expected an integer but found null instead.");
        // 4294967296 is 2^32; cutting it down to 32 bits would silently give 0.
        row("int beyond 32 bits", "age", "4294967296", "profiles[0].age",
            "Parsed JSON number <4294967296> does not fit in -2147483648...2147483647.");
        row("number for bool", "archived", "1", "profiles[0].archived", "Expected a boolean but found a number instead.");
        row("string for double", "height", "\"1.5\"", "profiles[0].height", "Expected a number but found a string instead.");
        row("string for date", "createdAt", "\"2024-03-10T08:30:00Z\"", "profiles[0].createdAt",
            "Expected a number but found a string instead.");
        // QUuid::fromString would take the braces, so decoding needs a stricter check than that
        // call alone.
        row("uuid in braces", "id", "\"{6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B}\"", "profiles[0].id",
            "Attempted to decode UUID from invalid UUID string.");
        row("uuid without hyphens", "id", "\"6F1C2B3A4D5E4F608A7B9C0D1E2F3A4B\"", "profiles[0].id",
            "Attempted to decode UUID from invalid UUID string.");
        // Three characters without padding are not a full Base64 group of four.
        row("bad base64", "avatar", R"({"image": "QUJ", "mood": "happy"})", "profiles[0].avatar.image",
            "Encountered Data is not valid Base64.");
        row("unknown string raw value", "avatar", R"({"image": "QUJD", "mood": "sleepy"})", "profiles[0].avatar.mood",
            "Unknown raw value \"sleepy\".");
        // In a dictionary with string keys, the key becomes a part of the path.
        row("unknown integer raw value", "levels", R"({"math": 30})", "profiles[0].levels.math", "Unknown raw value 30.");
        row("object for array", "tags", R"({"a": 1})", "profiles[0].tags", "Expected an array but found an object instead.");
        row("null string in array", "tags", R"(["a", null])", "profiles[0].tags[1]",
            "Expected a string but found null instead.");
        // The null is allowed here and still counts as a position, so the fraction is at index 2.
        row("fraction in optional array", "scores", "[1, null, 2.5]", "profiles[0].scores[2]",
            "Parsed JSON number <2.5> is not an integer.");
        row("odd uuid dictionary", "lastSeen", R"(["6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B", 5, "00000000-0000-0000-0000-0000000000FF"])",
            "profiles[0].lastSeen", "Expected collection of key-value pairs; encountered odd-length array instead.");
        row("uuid dictionary with object", "lastSeen", R"({"6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B": 5})",
            "profiles[0].lastSeen", "Expected an array but found an object instead.");
        // The index is the position in the flat array, where the first value is element 1, not the
        // number of the pair.
        row("bad uuid dictionary value", "lastSeen", R"(["6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B", "5"])",
            "profiles[0].lastSeen[1]", "Expected a number but found a string instead.");
        // An action must hold exactly one known case. Two known keys, none, or only an unknown one
        // all end in the same message.
        row("two cases", "action", R"({"open": {"_0": "a"}, "close": {}})", "profiles[0].action",
            "Invalid number of keys found, expected one.");
        row("no case", "action", "{}", "profiles[0].action", "Invalid number of keys found, expected one.");
        row("unknown case", "action", R"({"fly": {}})", "profiles[0].action", "Invalid number of keys found, expected one.");
        row("payload not an object", "action", R"({"close": 1})", "profiles[0].action.close",
            "Expected an object but found a number instead.");
        // The path goes on through the case name into its payload, where _0 is the key of the
        // unnamed value.
        row("wrong payload member", "action", R"({"open": {"_0": 3}})", "profiles[0].action.open._0",
            "Expected a string but found a number instead.");
        row("record not an object", "avatar", "[]", "profiles[0].avatar", "Expected an object but found an array instead.");
    }

    void refusals()
    {
        QFETCH(QString, member);
        QFETCH(QByteArray, value);
        QFETCH(QString, path);
        QFETCH(QString, description);

        // The text is parsed afresh for each row, and the next check proves that it decodes
        // unchanged, so a later failure comes from the one altered member.
        QJsonObject profile = Json::parse(profileText).toObject();
        QVERIFY(Profile::fromJson(profile).name == "Ming");
        if (value.isEmpty())
            profile.remove(member);
        else
            profile.insert(member, Json::parse(value));

        try {
            HouseholdRecord::fromJson(householdWithProfile(profile));
            QFAIL("decoding succeeded");
        } catch (const DecodingError &error) {
            QCOMPARE(error.codingPath(), path);
            QCOMPARE(error.description(), description);
            // People read a Chinese sentence naming the member; the English stays for logs.
            QCOMPARE(QString::fromUtf8(error.what()),
                     QStringLiteral("未能读取数据，因为它的格式不正确。（位置：") + path + QStringLiteral("）"));
        }
    }

    // Only known case names are counted, so "later" does not turn this into two cases, and its
    // value 1 is not checked as a payload.
    void extraKeysBesideAKnownCaseAreIgnored()
    {
        const Action action = Action::fromJson(QJsonObject{{"open", QJsonObject{{"_0", "u"}}}, {"later", 1}});
        QCOMPARE(action, Action::open("u"));
    }

    // Encoding throws instead of writing a replacement: JSON has no NaN or infinity, a date is
    // written as a number and shares that limit, and a mood of 7 has no name to write.
    void valuesJsonCannotHoldFailToEncode()
    {
        QVERIFY_THROWS_EXCEPTION(EncodingError, Json::encode(std::numeric_limits<double>::quiet_NaN()));
        QVERIFY_THROWS_EXCEPTION(EncodingError, Json::encode(Date(std::numeric_limits<double>::infinity())));
        QVERIFY_THROWS_EXCEPTION(EncodingError, Json::encode(static_cast<Mood>(7)));
    }
};

KIVORA_REGISTER_TEST(JsonCodingTest)
#include "JsonCodingTest.moc"
