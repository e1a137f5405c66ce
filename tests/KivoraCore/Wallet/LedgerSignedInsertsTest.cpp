#include "KivoraCore/Wallet/WalletSchema.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/support/TestRegistry.h"

// The ledger's appends bring their own signature: how a store of the version before (whose
// trigger signed and copied every row) is brought to that, what a store that does not
// verify keeps, the recovery copy a learning award keeps in its own row, and the triggers of
// anyone else's making, which cannot sign.

using namespace kivora;
using namespace kivora::testing;

namespace {

using Kind = WalletEvent::Kind;

const QString earnedRowID = QStringLiteral("typing_round:A");
const QString learningAwardID = QStringLiteral("typing_round:B");
const QString signedPurchaseID = QStringLiteral("redeem:0E1D2C3B-4A59-4867-9586-A4B3C2D1E0F9");

QString triggerTextOf(const TrainingFile &file)
{
    const ToolRun run = runTool(QStringLiteral("sqlite3"),
                                {file.path(), QStringLiteral("SELECT sql FROM sqlite_master WHERE name='signReward'")});
    return QString::fromUtf8(run.output).trimmed();
}

qint64 countWithTool(const TrainingFile &file, const QString &sql)
{
    return runTool(QStringLiteral("sqlite3"), {file.path(), sql}).output.trimmed().toLongLong();
}

/// 40 tickets earned, 30 spent and a learning award of 3, written by the store and closed.
void earnSpendAndAward(const TrainingFile &file)
{
    const auto store = file.open();
    store->queue().write([](Database &database) {
        WalletLedger::append(ledgerEvent(earnedRowID, Kind::typing, 40, noonOfMarch(10), QStringLiteral("2024-03-10")),
                             database);
        WalletLedger::append(
            ledgerEvent(signedPurchaseID, Kind::redeem, -30, noonOfMarch(10), QStringLiteral("2024-03-10"), 600), database);
        QCOMPARE(WalletLedger::grantLearningReward(learningAwardID, Kind::typing, 3, noonOfMarch(11), std::nullopt, database), 3);
    });
}

/// The signing schema as the version before this one left it: the trigger that signs and
/// copies every row, and no record of the signed inserts.
void asThePreviousVersionLeftIt(const TrainingFile &file)
{
    runSqliteScript(file, QStringLiteral("DROP TRIGGER signReward;\n") + QString(WalletSchema::copyingSigningTrigger)
                            + QStringLiteral(";\nDELETE FROM kivora_migrations WHERE name='wallet-signed-inserts';\n"));
}

QList<WalletEvent> ledgerEventsOf(TrainingStore &store)
{
    return store.read([](Database &database) { return WalletLedger::events(database); });
}

qint64 ledgerBalanceOf(TrainingStore &store)
{
    qint64 total = 0;
    for (const WalletEvent &event : ledgerEventsOf(store))
        total += event.stars;
    return total;
}

} // namespace

class LedgerSignedInsertsTest : public QObject {
    Q_OBJECT

private slots:
    void previousVersionStoreIsBroughtOverOnlyWhenItVerifies_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("verifies");
        // The balance after the parent's recovery: rows come back from their copies, and a
        // deletion is taken as the parent finds it, as on any ledger.
        QTest::addColumn<qint64>("recovered");
        QTest::newRow("intact") << QString() << true << qint64(13);
        QTest::newRow("a row's tickets raised, its signature kept")
            << QStringLiteral("UPDATE rewardEvent SET data=CAST(replace(CAST(data AS TEXT),'\"stars\":40','\"stars\":400') "
                              "AS BLOB) WHERE id='%1';")
                   .arg(earnedRowID)
            << false << qint64(13);
        QTest::newRow("the purchase deleted with its copy and outbox entry")
            << QStringLiteral("DELETE FROM rewardEvent WHERE id='%1'; DELETE FROM walletRecoveryCopy WHERE id='%1';"
                              "DELETE FROM rewardOutbox WHERE id='%1';")
                   .arg(signedPurchaseID)
            << false << qint64(43);
        QTest::newRow("the seal removed") << QStringLiteral("DELETE FROM rewardState WHERE key='ledgerSeal';") << false
                                          << qint64(13);
        QTest::newRow("the trigger replaced by one that signs nothing")
            << QStringLiteral("DROP TRIGGER signReward;\n"
                              "CREATE TRIGGER signReward AFTER INSERT ON rewardEvent BEGIN SELECT 1; END;\n")
            << false << qint64(13);
    }

    void previousVersionStoreIsBroughtOverOnlyWhenItVerifies()
    {
        QFETCH(QString, damage);
        QFETCH(bool, verifies);
        QFETCH(qint64, recovered);
        TrainingFile file;
        earnSpendAndAward(file);
        QList<WalletEvent> before = ledgerEventsOf(*file.open());
        asThePreviousVersionLeftIt(file);
        if (!damage.isEmpty())
            runSqliteScript(file, damage);
        const QString triggerBefore = triggerTextOf(file);

        const auto store = file.open(ledgerKey(), false, std::nullopt, true);
        QCOMPARE(countWithTool(file, QStringLiteral("SELECT count(*) FROM kivora_migrations WHERE name='wallet-signed-inserts'")),
                 1);
        QCOMPARE(store->isLocalWalletIntact(), verifies);
        if (verifies) {
            QCOMPARE(triggerTextOf(file), QString(WalletSchema::guardedSigningTrigger));
            QCOMPARE(ledgerEventsOf(*store), before);
            QCOMPARE(ledgerBalanceOf(*store), recovered);
            return;
        }
        // Damaged as it was: its trigger is not exchanged for one that reads as intact.
        QCOMPARE(triggerTextOf(file), triggerBefore);
        QVERIFY(!store->isLocalWalletIntact());

        // The parent's recovery puts the guarded trigger in and checks each row.
        store->recoverLocalWallet(shanghai("2024-03-12T20:00:00"));
        QVERIFY(store->isLocalWalletIntact());
        QCOMPARE(triggerTextOf(file), QString(WalletSchema::guardedSigningTrigger));
        QCOMPARE(ledgerBalanceOf(*store), recovered);
        QVERIFY(file.open()->isLocalWalletIntact());
    }

    void removingTheRecordOfTheSignedInsertsIsDamage()
    {
        TrainingFile file;
        earnSpendAndAward(file);
        runSqliteScript(file, QStringLiteral("DELETE FROM kivora_migrations WHERE name='wallet-signed-inserts';"));

        const auto store = file.open(ledgerKey(), false, std::nullopt, true);
        QVERIFY(!store->isLocalWalletIntact());
        store->recoverLocalWallet(shanghai("2024-03-12T20:00:00"));
        QVERIFY(store->isLocalWalletIntact());
        QCOMPARE(ledgerBalanceOf(*store), 13);
    }

    void rowsAreSignedAsTheTriggerSignedThem()
    {
        TrainingFile file;
        earnSpendAndAward(file);
        const qint64 signedRows = file.open()->read([](Database &database) {
            return database.fetchScalar<qint64>(
                "SELECT count(*) FROM rewardEvent WHERE signature IS walletSignature(data) AND length(signature)=32");
        });
        QCOMPARE(signedRows, 3);
        // The earned row and the purchase have their copies in walletRecoveryCopy, the award in its row.
        QCOMPARE(countWithTool(file, QStringLiteral("SELECT count(*) FROM walletRecoveryCopy c JOIN rewardEvent e "
                                                    "USING (id) WHERE c.data=e.data AND c.signature=e.signature")),
                 2);
        QCOMPARE(runTool(QStringLiteral("sqlite3"),
                         {file.path(), QStringLiteral("SELECT group_concat(id) FROM rewardEvent WHERE copyData IS NOT NULL "
                                                      "OR copySignature IS NOT NULL")})
                     .output.trimmed(),
                 learningAwardID.toUtf8());
        QCOMPARE(countWithTool(file, QStringLiteral("SELECT count(*) FROM rewardEvent WHERE copyData=data "
                                                    "AND copySignature=signature")),
                 1);
    }

    void awardsCopyInItsRowRepairsIt_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<QString>("note");
        const QString raised = QStringLiteral("CAST(replace(CAST(data AS TEXT),'\"stars\":3','\"stars\":30') AS BLOB)");
        QTest::newRow("its tickets raised")
            << QStringLiteral("UPDATE rewardEvent SET data=%1 WHERE id='%2';").arg(raised, learningAwardID) << qint64(13)
            << QStringLiteral("家长在本机恢复账本，修复 1 条，隔离 0 条。");
        QTest::newRow("its signature zeroed")
            << QStringLiteral("UPDATE rewardEvent SET signature=zeroblob(32) WHERE id='%1';").arg(learningAwardID)
            << qint64(13) << QStringLiteral("家长在本机恢复账本，修复 1 条，隔离 0 条。");
        // Without a copy that verifies the award is set aside with no tickets.
        QTest::newRow("its tickets raised in the row and its copy")
            << QStringLiteral("UPDATE rewardEvent SET data=%1, copyData=%1 WHERE id='%2';").arg(raised, learningAwardID)
            << qint64(10) << QStringLiteral("家长在本机恢复账本，修复 0 条，隔离 1 条。");
        QTest::newRow("its tickets raised, its copy removed")
            << QStringLiteral("UPDATE rewardEvent SET data=%1, copyData=NULL, copySignature=NULL WHERE id='%2';")
                   .arg(raised, learningAwardID)
            << qint64(10) << QStringLiteral("家长在本机恢复账本，修复 0 条，隔离 1 条。");
    }

    void awardsCopyInItsRowRepairsIt()
    {
        QFETCH(QString, damage);
        QFETCH(qint64, balance);
        QFETCH(QString, note);
        TrainingFile file;
        earnSpendAndAward(file);
        runSqliteScript(file, damage);

        const auto store = file.open(ledgerKey(), false, std::nullopt, true);
        QVERIFY(!store->isLocalWalletIntact());
        store->recoverLocalWallet(shanghai("2024-03-12T20:00:00"));
        QVERIFY(store->isLocalWalletIntact());
        QCOMPARE(ledgerBalanceOf(*store), balance);
        QCOMPARE(ledgerEventsOf(*store).constLast().note, note);
    }

    void droppedCopyColumnsAreDamageThatRecoveryPutsBack()
    {
        TrainingFile file;
        earnSpendAndAward(file);
        runSqliteScript(file, QStringLiteral("ALTER TABLE rewardEvent DROP COLUMN copySignature;"));

        const auto store = file.open(ledgerKey(), false, std::nullopt, true);
        QVERIFY(!store->isLocalWalletIntact());
        store->recoverLocalWallet(shanghai("2024-03-12T20:00:00"));
        QVERIFY(store->isLocalWalletIntact());
        QCOMPARE(ledgerBalanceOf(*store), 13);
        // Awards are copied into their rows again.
        store->queue().write([](Database &database) {
            QCOMPARE(WalletLedger::grantLearningReward(QStringLiteral("typing_round:C"), Kind::typing, 2,
                                                       noonOfMarch(11), std::nullopt, database),
                     2);
        });
        QCOMPARE(countWithTool(file, QStringLiteral("SELECT count(*) FROM rewardEvent WHERE id='typing_round:C' "
                                                    "AND copyData=data AND copySignature=signature")),
                 1);
    }
    // A trigger added with the sqlite3 tool runs inside the program's connection when the
    // program next writes; were the signing function open to it, it would re-sign an edited row.
    void aTriggerAddedWithTheToolCannotSign_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("on the ledger's appends") << QStringLiteral("AFTER INSERT ON rewardEvent");
        QTest::newRow("on the writes of the ledger's state") << QStringLiteral("AFTER UPDATE ON rewardState");
    }

    void aTriggerAddedWithTheToolCannotSign()
    {
        QFETCH(QString, when);
        TrainingFile file;
        earnSpendAndAward(file);
        const QString raised = QStringLiteral("CAST(replace(CAST(data AS TEXT),'\"stars\":40','\"stars\":400') AS BLOB)");
        runSqliteScript(file, QStringLiteral("CREATE TRIGGER resign %1 BEGIN\n"
                                             "    UPDATE rewardEvent SET data=%2, signature=walletSignature(%2) WHERE id='%3';\n"
                                             "END;")
                                  .arg(when, raised, earnedRowID));

        // The program's first write that fires the trigger fails (the opening's own, for
        // the ledger's state), and nothing of the edit is signed.
        bool refused = false;
        try {
            const auto store = file.open(ledgerKey(), false, std::nullopt, true);
            store->queue().write([](Database &database) {
                WalletLedger::grantLearningReward(QStringLiteral("typing_round:C"), Kind::typing, 2, noonOfMarch(11),
                                                  std::nullopt, database);
            });
        } catch (const DatabaseError &) {
            refused = true;
        }
        QVERIFY(refused);
        QCOMPARE(countWithTool(file, QStringLiteral("SELECT count(*) FROM rewardEvent WHERE signature IS NULL "
                                                    "OR CAST(data AS TEXT) LIKE '%\"stars\":400%'")),
                 0);

        runSqliteScript(file, QStringLiteral("DROP TRIGGER resign;"));
        const auto store = file.open(ledgerKey(), false, std::nullopt, true);
        QVERIFY(store->isLocalWalletIntact());
        QCOMPARE(ledgerBalanceOf(*store), 13);
    }
};

KIVORA_REGISTER_TEST(LedgerSignedInsertsTest)

#include "LedgerSignedInsertsTest.moc"
