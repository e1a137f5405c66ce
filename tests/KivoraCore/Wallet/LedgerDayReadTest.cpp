#include "KivoraCore/Wallet/LedgerSeal.h"
#include "KivoraCore/Wallet/RewardState.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/support/TestRegistry.h"

// A learning award reads its whole family day before it is settled; a day read once is not
// verified row by row again. These tests change the day behind the wallet's back between
// awards and check that the next award still sees every change.

using namespace kivora;
using namespace kivora::testing;

namespace {

const Date dayReadAwardDate = shanghai("2024-03-13T15:00:00");

qint64 settleTypingAward(LedgerStore &ledger, const QString &id)
{
    return ledger.write([&](Database &database) {
        return WalletLedger::grantLearningReward(id, WalletEvent::Kind::typing, 2, dayReadAwardDate, std::nullopt,
                                                 database);
    });
}

QStringList idsOfDay(LedgerStore &ledger)
{
    QStringList ids;
    for (const WalletEvent &event : ledger.events(wednesday))
        ids << event.id;
    return ids;
}

/// How the first award's row is changed after the second award.
enum class DayChange { sameConnection, otherConnection };

/// A change made between two awards, what the award after it grants (none: it throws
/// WalletIntegrityFailure) and whether the ledger's seal vouches for its rows afterwards.
struct ChangeBetweenAwards {
    std::function<void(LedgerStore &)> change;
    std::optional<qint64> granted;
    bool sealHolds = true;
};

void runSqlite3(LedgerStore &ledger, const QString &sql)
{
    const ToolRun run = runTool(QStringLiteral("sqlite3"), {ledger.file().path()}, sql.toUtf8() + ";\n");
    QVERIFY2(run.exitCode == 0, run.errors.constData());
}

} // namespace

Q_DECLARE_METATYPE(DayChange)
Q_DECLARE_METATYPE(ChangeBetweenAwards)

class LedgerDayReadTest : public QObject {
    Q_OBJECT

private slots:
    void awardNoticesARowAlteredSinceTheLastAward_data()
    {
        QTest::addColumn<DayChange>("change");
        QTest::newRow("through the wallet's own connection") << DayChange::sameConnection;
        QTest::newRow("with the sqlite3 tool") << DayChange::otherConnection;
    }

    void awardNoticesARowAlteredSinceTheLastAward()
    {
        QFETCH(DayChange, change);
        LedgerStore ledger;
        ledger.setRules(shanghaiRules());
        QCOMPARE(settleTypingAward(ledger, QStringLiteral("typing_round:1")), qint64(2));
        QCOMPARE(settleTypingAward(ledger, QStringLiteral("typing_round:2")), qint64(2));

        const QString alteration =
            QStringLiteral("UPDATE rewardEvent SET data=replace(data,'\"stars\":2','\"stars\":9') "
                           "WHERE id='typing_round:1'");
        if (change == DayChange::sameConnection) {
            ledger.write([&](Database &database) { database.execute(alteration); });
        } else {
            const ToolRun run = runTool(QStringLiteral("sqlite3"), {ledger.file().path()}, alteration.toUtf8() + ";\n");
            QVERIFY2(run.exitCode == 0, run.errors.constData());
        }
        QVERIFY_THROWS_EXCEPTION(WalletIntegrityFailure, settleTypingAward(ledger, QStringLiteral("typing_round:3")));
        QCOMPARE(ledger.count("SELECT count(*) FROM rewardEvent"), qint64(2));
    }

    // An award goes by what the last award on the connection verified only while nothing
    // else changed the database: each of these changes shows in the award after it.
    void awardAfterAnotherChangeGoesByIt_data()
    {
        QTest::addColumn<ChangeBetweenAwards>("between");
        QTest::newRow("day frozen through the wallet's own connection") << ChangeBetweenAwards{
            [](LedgerStore &ledger) {
                ledger.write([](Database &database) {
                    RewardState::writeString(wednesday, RewardState::Key::clockFrozen, database);
                });
            },
            qint64(0)};
        QTest::newRow("typing tickets appended through the wallet's own connection") << ChangeBetweenAwards{
            [](LedgerStore &ledger) {
                ledger.append(ledgerEvent(QStringLiteral("adjustment:typing"), WalletEvent::Kind::typing, 20,
                                          dayReadAwardDate, wednesday));
            },
            qint64(1)}; // 25 a day for typing: 2 + 2 + 20 before it
        QTest::newRow("rules edited with the sqlite3 tool") << ChangeBetweenAwards{
            [](LedgerStore &ledger) {
                runSqlite3(ledger, QStringLiteral("UPDATE rewardState SET data=data||' ' WHERE key='policy'"));
            },
            qint64(0)};
        QTest::newRow("signing trigger dropped through the wallet's own connection") << ChangeBetweenAwards{
            [](LedgerStore &ledger) {
                ledger.write([](Database &database) { database.execute(QStringLiteral("DROP TRIGGER signReward")); });
            },
            std::nullopt};
        QTest::newRow("ledger's seal edited with the sqlite3 tool") << ChangeBetweenAwards{
            [](LedgerStore &ledger) {
                runSqlite3(ledger, QStringLiteral("UPDATE rewardState SET data=replace(data,'\"count\":2','\"count\":3') "
                                                  "WHERE key='ledgerSeal'"));
            },
            std::nullopt, false};
        QTest::newRow("ledger's seal removed with the sqlite3 tool") << ChangeBetweenAwards{
            [](LedgerStore &ledger) { runSqlite3(ledger, QStringLiteral("DELETE FROM rewardState WHERE key='ledgerSeal'")); },
            std::nullopt, false};
        QTest::newRow("ledger's seal broken through the wallet's own connection") << ChangeBetweenAwards{
            [](LedgerStore &ledger) { ledger.write([](Database &database) { LedgerSeal::markBroken(database); }); },
            std::nullopt, false};
        QTest::newRow("nothing") << ChangeBetweenAwards{[](LedgerStore &) {}, qint64(2)};
    }

    void awardAfterAnotherChangeGoesByIt()
    {
        QFETCH(ChangeBetweenAwards, between);
        LedgerStore ledger;
        ledger.setRules(shanghaiRules());
        QCOMPARE(settleTypingAward(ledger, QStringLiteral("typing_round:1")), qint64(2));
        QCOMPARE(settleTypingAward(ledger, QStringLiteral("typing_round:2")), qint64(2));
        between.change(ledger);
        if (between.granted)
            QCOMPARE(settleTypingAward(ledger, QStringLiteral("typing_round:3")), *between.granted);
        else
            QVERIFY_THROWS_EXCEPTION(WalletIntegrityFailure, settleTypingAward(ledger, QStringLiteral("typing_round:3")));
        // An id settled before grants nothing again.
        QCOMPARE(settleTypingAward(ledger, QStringLiteral("typing_round:2")), qint64(0));
        // The seal the awards carried on vouches for every row the ledger holds, or stays broken.
        QCOMPARE(ledger.write([](Database &database) { return LedgerSeal::isIntact(database); }),
                 between.sealHolds);
    }

    // The rowid of a row rolled back goes to the next row; what the rolled-back transaction
    // read of its day must not stand for that row.
    void rolledBackAwardIsNotRemembered()
    {
        LedgerStore ledger;
        ledger.setRules(shanghaiRules());
        settleTypingAward(ledger, QStringLiteral("typing_round:kept"));
        try {
            ledger.write([](Database &database) {
                WalletLedger::grantLearningReward(QStringLiteral("typing_round:rolled-back"), WalletEvent::Kind::typing,
                                                  2, dayReadAwardDate, std::nullopt, database);
                WalletLedger::events(database, wednesday);
                throw std::runtime_error("the transaction fails after the award");
            });
            QFAIL("the transaction did not fail");
        } catch (const std::runtime_error &) {
        }
        // Appended without reading the day first, the next row takes the rolled-back row's rowid.
        ledger.append(ledgerEvent(QStringLiteral("typing_round:next"), WalletEvent::Kind::typing, 2, dayReadAwardDate,
                                  wednesday));
        QCOMPARE(idsOfDay(ledger), (QStringList{"typing_round:kept", "typing_round:next"}));
    }

    // What one award carries to the next holds for its own family day only: the award an
    // instant after midnight counts against the new day's cap, on the new day.
    void awardAfterMidnightStartsTheNextDay()
    {
        LedgerStore ledger;
        ledger.setRules(shanghaiRules(60, 2));
        const auto settle = [&ledger](const QString &id, const char *localTime) {
            return ledger.write([&](Database &database) {
                return WalletLedger::grantLearningReward(id, WalletEvent::Kind::typing, 2, shanghai(localTime),
                                                         std::nullopt, database);
            });
        };
        QCOMPARE(settle(QStringLiteral("typing_round:evening"), "2024-03-13T23:59:59.999"), qint64(2));
        QCOMPARE(settle(QStringLiteral("typing_round:capped"), "2024-03-13T23:59:59.999"), qint64(0));
        QCOMPARE(settle(QStringLiteral("typing_round:midnight"), "2024-03-14T00:00:00"), qint64(2));
        QCOMPARE(ledger.events(QStringLiteral("2024-03-14")).size(), 1);
        QCOMPARE(ledger.events(wednesday).size(), 2);
    }

    void dayReadsAgainAfterItsRowsWereDeleted()
    {
        LedgerStore ledger;
        ledger.setRules(shanghaiRules());
        settleTypingAward(ledger, QStringLiteral("typing_round:1"));
        settleTypingAward(ledger, QStringLiteral("typing_round:2"));
        QCOMPARE(idsOfDay(ledger).size(), 2);
        ledger.write([](Database &database) { database.execute(QStringLiteral("DELETE FROM rewardEvent")); });
        QCOMPARE(idsOfDay(ledger), QStringList());
    }
};

KIVORA_REGISTER_TEST(LedgerDayReadTest)
#include "LedgerDayReadTest.moc"
