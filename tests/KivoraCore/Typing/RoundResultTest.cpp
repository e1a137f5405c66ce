/*
 * Checks when a finished round counts as passed and how its result is stored as JSON. The pass
 * tests build results directly and probe both sides of the accuracy and speed limits. The JSON
 * tests start from one valid record, sampleJson(), which must match the encoder's output and is
 * altered one key at a time to show what the decoder refuses.
 */
#include "KivoraCore/Foundation/Json.h"
#include "KivoraCore/Typing/RoundResult.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;

namespace {

const QUuid sampleID = QUuid::fromString(QStringLiteral("6f1c2a8e-3b4d-4c5e-9f60-718293a4b5c6"));

// The ID is in upper case because encoded records are compared with this object as text; parsed as
// a QUuid it equals sampleID.
QJsonObject sampleJson()
{
    return {{"id", "6F1C2A8E-3B4D-4C5E-9F60-718293A4B5C6"},
            {"level", 2},
            {"correct", 80},
            {"attempts", 82},
            {"eligible", true}};
}

} // namespace

class RoundResultTest : public QObject {
    Q_OBJECT

private slots:
    void passRule_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("correct");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("eligible");
        QTest::addColumn<bool>("passed");
        QTest::addColumn<double>("accuracy");

        // 60 correct keys in three minutes are exactly 20 a minute, so the speed limit is
        // inclusive. Four wrong keys instead of three bring the next row to 60/64 = 0.9375 and
        // fail it.
        QTest::newRow("accuracy 0.952 at target speed") << 1 << 60 << 63 << true << true << 60.0 / 63;
        QTest::newRow("accuracy 0.9375") << 1 << 60 << 64 << true << false << 0.9375;
        QTest::newRow("exactly 95 %") << 1 << 95 << 100 << true << true << 0.95;
        QTest::newRow("speed 19.67 below 20") << 1 << 59 << 59 << true << false << 1.0;
        QTest::newRow("not eligible") << 1 << 100 << 100 << false << false << 1.0;
        // Without attempts the accuracy is defined as 0, not the result of a division by zero.
        QTest::newRow("no attempts") << 1 << 0 << 0 << true << false << 0.0;
        // 75 keys / 3 minutes = 25, the target of level 2; level 5 needs 120 / 3 = 40.
        QTest::newRow("level 2 needs 75") << 2 << 75 << 75 << true << true << 1.0;
        QTest::newRow("level 2 with 74") << 2 << 74 << 74 << true << false << 1.0;
        QTest::newRow("level 5 needs 120") << 5 << 120 << 126 << true << true << 120.0 / 126;
        QTest::newRow("level 5 with 119") << 5 << 119 << 119 << true << false << 1.0;
        // Levels outside 1 to 5 fail even when eligible, without mistakes and at 66.7 keys a
        // minute.
        QTest::newRow("level 0 never passes") << 0 << 200 << 200 << true << false << 1.0;
        QTest::newRow("level 6 never passes") << 6 << 200 << 200 << true << false << 1.0;
    }
    void passRule()
    {
        QFETCH(int, level);
        QFETCH(int, correct);
        QFETCH(int, attempts);
        QFETCH(bool, eligible);
        QFETCH(bool, passed);
        QFETCH(double, accuracy);

        const RoundResult result{QUuid::createUuid(), level, correct, attempts, eligible};
        QCOMPARE(result.passed(), passed);
        QCOMPARE(result.accuracy(), accuracy);
        QCOMPARE(result.speed(), correct / 3.0);
    }

    void encodesExactlyItsFiveKeys()
    {
        const RoundResult result{sampleID, 2, 80, 82, true};
        const QJsonObject json = result.toJson().toObject();
        // Comparing whole objects also catches an extra key, which decoding alone would ignore.
        QCOMPARE(json, sampleJson());
        QCOMPARE(RoundResult::fromJson(json), result);
        QCOMPARE(RoundResult::fromJson(Json::parse(Json::serialize(json))), result);
    }

    void readsLowerCaseIDsAndIgnoresUnknownKeys()
    {
        QJsonObject json = sampleJson();
        json["id"] = "6f1c2a8e-3b4d-4c5e-9f60-718293a4b5c6";
        json["speed"] = 26.7;
        QCOMPARE(RoundResult::fromJson(json).id, sampleID);
    }

    void refusesIncompleteOrMistypedRecords_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined: the key is left out

        // Gives ten rows, two for each key: a missing key and a null one are both refused.
        for (const char *key : {"id", "level", "correct", "attempts", "eligible"}) {
            QTest::addRow("%s missing", key) << key << QJsonValue(QJsonValue::Undefined);
            QTest::addRow("%s null", key) << key << QJsonValue();
        }
        QTest::newRow("id not a UUID") << "id" << QJsonValue("round-1");
        QTest::newRow("level as text") << "level" << QJsonValue("2");
        QTest::newRow("fractional count") << "correct" << QJsonValue(80.5);
        QTest::newRow("eligible as number") << "eligible" << QJsonValue(1);
    }
    void refusesIncompleteOrMistypedRecords()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);

        // One key of a valid record changes per row, so a refusal can only come from that key.
        QJsonObject json = sampleJson();
        if (value.isUndefined())
            json.remove(key);
        else
            json[key] = value;
        QVERIFY_THROWS_EXCEPTION(DecodingError, RoundResult::fromJson(json));
    }
};

KIVORA_REGISTER_TEST(RoundResultTest)
#include "RoundResultTest.moc"
