/*
 * Checks the typed readers and writers over the rewardState table: the bytes a value is stored as,
 * its return unchanged, replacement under an existing key, and the DecodingError for bytes a
 * reader cannot decode. The tables carry functions as column values; the test slots later run them
 * inside ledger.write, which supplies the Database and passes back what the function returns. An
 * absent key and an undecodable value are kept apart: the first reads as empty, the second throws.
 */
#include "KivoraCore/Foundation/JsonError.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/KivoraCore/Wallet/WalletSamples.h"
#include "tests/support/TestRegistry.h"

#include <functional>

using namespace kivora;
using namespace kivora::testing;

namespace {

/// Writes a value with one typed writer and reads it back with the matching reader; gives
/// the stored bytes and whether the value came back unchanged.
using RoundTrip = std::function<std::pair<QByteArray, bool>(Database &)>;

// Works for any writer taking value, key and database and any reader whose result has has_value()
// and can be dereferenced, so one table can mix strings, numbers, flags and records.
template <class T, class Write, class Read>
RoundTrip roundTrip(const T &value, const QString &key, Write write, Read read)
{
    // Copies value, key and both functions, since the trip runs after the data slot that built it
    // has returned.
    return [=](Database &database) {
        write(value, key, database);
        const auto back = read(key, database);
        bool same = back.has_value();
        // Types with toJson() are compared through their JSON and need no equality operator. In
        // both branches the && stops before an empty result is dereferenced.
        if constexpr (requires { value.toJson(); })
            same = same && back->toJson() == value.toJson();
        else
            same = same && *back == value;
        return std::pair(*RewardState::readData(key, database), same);
    };
}

/// Each reader with a stored value it cannot decode.
using Reader = std::function<void(Database &)>;

// Typed readers return different types; dropping the result gives them one signature. Only whether
// the call throws matters here.
template <class Read>
Reader reader(const QString &key, Read read)
{
    return [=](Database &database) { read(key, database); };
}

} // namespace

// Both are plain std::function types, so they can be named here at global scope, where the macro
// has to stand.
Q_DECLARE_METATYPE(RoundTrip)
Q_DECLARE_METATYPE(Reader)

class RewardStateTest : public QObject {
    Q_OBJECT

private slots:
    void typedValuesRoundTrip_data()
    {
        QTest::addColumn<RoundTrip>("trip");
        QTest::addColumn<QByteArray>("stored");
        using namespace RewardState;
        // The quotes are part of the stored bytes. The same text without them is not JSON and
        // appears below as an undecodable value.
        QTest::newRow("frozen day as a JSON string")
            << roundTrip(QStringLiteral("2024-03-10"), Key::clockFrozen, writeString, readString)
            << QByteArray(R"("2024-03-10")");
        QTest::newRow("letter-rain best as a bare number")
            << roundTrip(qint64(12), "letterRain.best.low", writeLetterRainBest, readInt) << QByteArray("12");
        QTest::newRow("damaged mark as true")
            << roundTrip(true, Key::localWalletDamaged, markLocalWalletDamaged, contains) << QByteArray("true");
        QTest::newRow("game result")
            << roundTrip(GameRewardResult{3, "赢了"}, "letterRain.result.8E6A1C0B-5D4F-4E3A-9B2C-1D0E9F8A7B6C",
                         writeLetterRainResult, readLetterRainBest)
            << QByteArray(R"({"amount":3,"reason":"赢了"})");
    }

    void typedValuesRoundTrip()
    {
        QFETCH(RoundTrip, trip);
        QFETCH(QByteArray, stored);
        LedgerStore ledger;
        const auto [bytes, same] = ledger.write(trip);
        QVERIFY(same);
        // Objects are compared after parsing, so the order of members does not matter; strings,
        // numbers and flags must match byte for byte.
        if (stored.startsWith('{'))
            QCOMPARE(Json::parse(bytes), Json::parse(stored));
        else
            QCOMPARE(bytes, stored);
    }

    void recordsRoundTrip()
    {
        LedgerStore ledger;
        using namespace RewardState;
        // The half second checks that fractions survive; 0.5 is exact in binary, so no rounding
        // can disturb the comparison.
        const AppliedRewards applied{sampleRules(), 4, 2, Date(731000000.5)};
        const LearningRewardEdit edit{shanghaiRules().learningSettings(), shanghaiRules(9, 8, 7).learningSettings()};
        const QUuid wish = QUuid::createUuid();
        const auto sameBack = ledger.write([&](Database &database) {
            write(applied, Key::policy, database);
            writeCatalog(sampleCatalog(), Key::restoredCatalogBase, database);
            writeLearningEdit(edit, Key::learningEdit, database);
            write(wish, Key::wish, database);
            // One false term fails the whole test. The last term covers a key that was never
            // written, which has to read as empty and not throw.
            return readAppliedRewards(Key::policy, database)->toJson() == applied.toJson()
                && readRewardCatalog(Key::restoredCatalogBase, database) == sampleCatalog()
                && readLearningRewardEdit(Key::learningEdit, database)->toJson() == edit.toJson()
                && read<QUuid>(Key::wish, database) == wish && !readString("absent", database);
        });
        QVERIFY(sameBack);
    }

    void writingAKeyAgainReplacesIt()
    {
        LedgerStore ledger;
        // A key may hold slashes, a question mark and an equals sign. The count below pastes it
        // into quoted SQL text, so it must not contain a single quote.
        const QString key = QStringLiteral("websitePosition/11111111-2222-4333-8444-555555555555/https://a.example/v/1?t=2");
        const auto value = ledger.write([&key](Database &database) {
            RewardState::writeString("first", key, database);
            RewardState::writeString("second", key, database);
            return RewardState::readString(key, database);
        });
        QCOMPARE(value, std::optional(QStringLiteral("second")));
        QCOMPARE(ledger.count(QStringLiteral("SELECT count(*) FROM rewardState WHERE key='%1'").arg(key)), 1);
    }

    void undecodableValueThrows_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QByteArray>("stored");
        using namespace RewardState;
        // Valid JSON of the wrong shape; the next row has the right shape but lacks the members.
        QTest::newRow("rules not an object") << reader("policy", readAppliedRewards) << QByteArray("[]");
        QTest::newRow("rules missing members") << reader("policy", readAppliedRewards) << QByteArray("{}");
        QTest::newRow("catalogue") << reader("catalog", readRewardCatalog) << QByteArray(R"({"gifts":3})");
        QTest::newRow("learning edit") << reader("learningEdit", readLearningRewardEdit) << QByteArray("{}");
        QTest::newRow("flag as text") << reader("localWalletDamaged", contains) << QByteArray(R"("yes")");
        QTest::newRow("day as number") << reader("clockFrozen", readString) << QByteArray("20240310");
        // The fraction must be refused, not cut down to 1.
        QTest::newRow("fraction for an integer") << reader("letterRain.best.high", readInt) << QByteArray("1.5");
        QTest::newRow("not JSON") << reader("clockFrozen", readString) << QByteArray("2024-03-10");
    }

    void undecodableValueThrows()
    {
        QFETCH(Reader, read);
        QFETCH(QByteArray, stored);
        LedgerStore ledger;
        ledger.write([&](Database &database) {
            // The row's key is hidden inside its reader, so the same bytes go under all six keys
            // the table uses. A row with another key needs that key added here, or its reader
            // would find nothing to decode. Plain SQL is used because the typed writers encode
            // proper values.
            database.execute("INSERT OR REPLACE INTO rewardState VALUES ('policy', ?), ('catalog', ?), "
                             "('learningEdit', ?), ('localWalletDamaged', ?), ('clockFrozen', ?), "
                             "('letterRain.best.high', ?)",
                             {stored, stored, stored, stored, stored, stored});
        });
        // The error has to come out of ledger.write with its own type, including for text that is
        // not JSON at all.
        QVERIFY_THROWS_EXCEPTION(DecodingError, ledger.write([&read](Database &database) { read(database); }));
    }
};

KIVORA_REGISTER_TEST(RewardStateTest)
#include "RewardStateTest.moc"
