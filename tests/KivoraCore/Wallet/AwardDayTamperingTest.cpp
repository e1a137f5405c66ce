#include "KivoraCore/Puzzles/MiniGameKind.h"
#include "KivoraCore/Wallet/GameRewards.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/support/TestRegistry.h"

// The day's caps are counted from the rows of the family day. A child with the sqlite3 tool
// can take rows out of that day while Kivora runs (move their day column, delete them, keep
// them aside) and put them back before Kivora closes. These tests make such an edit on the
// open store between two awards: the award after it pays nothing, and the ledger put back
// as it was still shows the damage.

using namespace kivora;
using namespace kivora::testing;

namespace {

using Kind = WalletEvent::Kind;

/// An edit made with the sqlite3 tool on the rows whose id starts with "$prefix", and the
/// one that puts them back before Kivora closes.
struct DayEdit {
    QString edit;
    QString undo;
};

DayEdit dayMovedBy(const char *shift, const char *back)
{
    const QString move = QStringLiteral("UPDATE rewardEvent SET day=date(day,'%1') WHERE id LIKE '$prefix%';");
    return {move.arg(QLatin1String(shift)), move.arg(QLatin1String(back))};
}

DayEdit rowsKeptAside()
{
    return {QStringLiteral("CREATE TABLE keptAside AS SELECT * FROM rewardEvent WHERE id LIKE '$prefix%';"
                           "DELETE FROM rewardEvent WHERE id LIKE '$prefix%';"),
            QStringLiteral("INSERT INTO rewardEvent SELECT * FROM keptAside; DROP TABLE keptAside;")};
}

DayEdit rowsDeleted()
{
    return {QStringLiteral("DELETE FROM rewardEvent WHERE id LIKE '$prefix%';"), QString()};
}

void runOnRows(const TrainingFile &file, QString script, const QString &prefix)
{
    if (!script.isEmpty())
        runSqliteScript(file, script.replace(QStringLiteral("$prefix"), prefix));
}

/// Each edit on the rows of each kind of award, named by the prefix of their ids.
void addEditRows(const QList<QLatin1String> &prefixes)
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<DayEdit>("edit");
    const std::pair<const char *, DayEdit> edits[] = {{"day moved back", dayMovedBy("-1 day", "+1 day")},
                                                      {"day moved forward", dayMovedBy("+1 day", "-1 day")},
                                                      {"rows kept aside, put back", rowsKeptAside()},
                                                      {"rows deleted", rowsDeleted()}};
    for (const QLatin1String prefix : prefixes) {
        for (const auto &[name, edit] : edits)
            QTest::addRow("%s %s", prefix.data(), name) << QString(prefix) << edit;
    }
}

/// Whether a store opened anew finds the ledger intact.
bool opensIntact(const TrainingFile &file)
{
    try {
        return file.open(ledgerKey(), false, std::nullopt, true)->isLocalWalletIntact();
    } catch (const WalletIntegrityFailure &) {
        return false;
    }
}

qint64 ticketsOfIDs(TrainingStore &store, const QString &prefix)
{
    return store.read([&prefix](Database &database) {
        return database.fetchScalar<qint64>(
            QStringLiteral("SELECT coalesce(sum(CAST(json_extract(CAST(data AS TEXT),'$.stars') AS INTEGER)),0) "
                           "FROM rewardEvent WHERE id LIKE ?||'%'"),
            {prefix});
    });
}

const Date awardDate = wednesdayAfternoon();

void setRules(TrainingStore &store, const RewardRules &rules)
{
    store.queue().write([&rules](Database &database) {
        RewardState::write(AppliedRewards{rules, 1, 0, std::nullopt}, RewardState::Key::policy, database);
    });
}

Kind kindOf(const QString &prefix)
{
    return prefix == WalletEventID::vocabularyBatchPrefix ? Kind::vocabulary : Kind::typing;
}

qint64 award(TrainingStore &store, Kind kind, const QString &id)
{
    return store.queue().write([&](Database &database) {
        return WalletLedger::grantLearningReward(id, kind, 2, awardDate, std::nullopt, database);
    });
}

/// Edits older rows of a ledger whose checkpoint covers them, so that an opening trusts them unread.
void editCoveredRow(const TrainingFile &file)
{
    {
        const auto store = file.open();
        store->queue().write([](Database &database) {
            for (int index = 0; index < 3; ++index)
                WalletLedger::append(ledgerEvent(QStringLiteral("typing_round:old%1").arg(index), Kind::typing, 5,
                                                 noonOfMarch(10), QStringLiteral("2024-03-10")),
                                     database);
        });
    }
    file.open(); // its checkpoint now covers every row
    runSqliteScript(file, QStringLiteral("UPDATE rewardEvent SET data=CAST(replace(CAST(data AS TEXT),"
                                         "'\"stars\":5','\"stars\":50') AS BLOB) WHERE id='typing_round:old1';"));
}

} // namespace

Q_DECLARE_METATYPE(DayEdit)

class AwardDayTamperingTest : public QObject {
    Q_OBJECT

private slots:
    void learningAwardAfterAnEditOfItsDayPaysNothing_data()
    {
        addEditRows({WalletEventID::typingRoundPrefix, WalletEventID::vocabularyBatchPrefix});
    }

    void learningAwardAfterAnEditOfItsDayPaysNothing()
    {
        QFETCH(QString, prefix);
        QFETCH(DayEdit, edit);
        const Kind kind = kindOf(prefix);
        TrainingFile file;
        const auto store = file.open();
        setRules(*store, shanghaiRules(60, 6, 6));
        for (int index = 0; index < 3; ++index)
            QCOMPARE(award(*store, kind, prefix + QString::number(index)), qint64(2));
        QCOMPARE(award(*store, kind, prefix + QStringLiteral("capped")), qint64(0));

        runOnRows(file, edit.edit, prefix);
        QVERIFY_THROWS_EXCEPTION(WalletIntegrityFailure, award(*store, kind, prefix + QStringLiteral("after")));
        runOnRows(file, edit.undo, prefix);

        QCOMPARE(ticketsOfIDs(*store, prefix), qint64(edit.undo.isEmpty() ? 0 : 6));
        QVERIFY(!store->read([](Database &database) { return WalletLedger::everyRowIntact(database); }));
        QVERIFY(!opensIntact(file));
    }

    void gamePrizeAfterAnEditOfItsDayPaysNothing_data()
    {
        addEditRows({WalletEventID::gameWinPrefix});
    }

    void gamePrizeAfterAnEditOfItsDayPaysNothing()
    {
        QFETCH(QString, prefix);
        QFETCH(DayEdit, edit);
        TrainingFile file;
        const auto store = file.open();
        setRules(*store, shanghaiRules());
        const MiniGameKind sudoku = MiniGameKind::sudoku();
        const auto win = [&](qint64 level) {
            return store->queue().write([&](Database &database) {
                return GameRewards::grantWin(sudoku, ComputerDifficulty::high, level, database).amount;
            });
        };
        QCOMPARE(win(1) + win(2) + win(3), qint64(5)); // the day's limit

        runOnRows(file, edit.edit, prefix);
        QVERIFY_THROWS_EXCEPTION(WalletIntegrityFailure, win(4));
        runOnRows(file, edit.undo, prefix);

        QCOMPARE(ticketsOfIDs(*store, prefix), qint64(edit.undo.isEmpty() ? 0 : 5));
        QVERIFY(!opensIntact(file));
    }

    // The rows under the checkpoint are checked on the store's worker after the opening; an
    // award that takes the store first checks them itself.
    void awardAtTheOpeningOnEditedOlderRowsPaysNothing()
    {
        TrainingFile file;
        editCoveredRow(file);
        TrainingStore store(file.path(), ledgerKey(), false, std::nullopt);
        QVERIFY_THROWS_EXCEPTION(WalletIntegrityFailure,
                                 award(store, Kind::typing, QStringLiteral("typing_round:at-opening")));
        QVERIFY(!store.olderRowsChecked().result());
        QCOMPARE(store.read([](Database &database) {
                     return database.fetchScalar<qint64>(
                         QStringLiteral("SELECT count(*) FROM rewardEvent WHERE id='typing_round:at-opening'"));
                 }),
                 qint64(0));
        QVERIFY(!opensIntact(file));
    }
};

KIVORA_REGISTER_TEST(AwardDayTamperingTest)
#include "AwardDayTamperingTest.moc"
