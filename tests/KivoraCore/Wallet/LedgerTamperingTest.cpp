/*
 * Fills a training database through the store, closes it, edits the file with SQL scripts and
 * opens it again to see whether the wallet refuses it. Two openings are used: the plain one throws
 * on damage, while the one for the local check lets a damaged wallet open so that it can be
 * examined and recovered. Most cases start from 40 tickets earned and 30 spent, which makes 10 the
 * balance to look for. The remaining tests make sure that the wallet's own writes, an older
 * database and moved rows are not mistaken for damage.
 */
#include "KivoraCore/Training/TrainingMigrations.h"
#include "KivoraCore/Wallet/LedgerSeal.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/support/TestRegistry.h"

// What someone with the ordinary sqlite3 tool can do to a child's training database, and
// how the wallet notices it: switching the signing off, deleting rows.

using namespace kivora;
using namespace kivora::testing;

namespace {

using Kind = WalletEvent::Kind;

const QString tamperedDay = QStringLiteral("2024-03-10");
// Shared by the row and the scripts that delete it; were the two to differ, a script would delete
// nothing and its case would test an untouched ledger.
const QString purchaseID = QStringLiteral("redeem:0E1D2C3B-4A59-4867-9586-A4B3C2D1E0F9");

// The id is the same for any amount, so `earned(35)` is another version of the award of 40 and not
// a second award.
WalletEvent earned(qint64 stars = 40)
{
    return ledgerEvent(QStringLiteral("typing_round:A"), Kind::typing, stars, noonOfMarch(10), tamperedDay);
}

WalletEvent spent()
{
    return ledgerEvent(purchaseID, Kind::redeem, -30, noonOfMarch(10), tamperedDay, 600);
}

/// A wallet that earned 40 tickets and spent 30 of them, written by the store and closed.
void earnAndSpend(const TrainingFile &file)
{
    const auto store = file.open();
    store->queue().write([](Database &database) {
        WalletLedger::append(earned(), database);
        WalletLedger::append(spent(), database);
    });
}

QString forgedRowScript(qint64 stars)
{
    // The id is replaced inside the JSON as well, so the forged row agrees with its own id column.
    // It names no signature, and the scripts drop the signing trigger before inserting it.
    const QByteArray json = Json::serialize(earned(stars).toJson());
    return QStringLiteral("INSERT INTO rewardEvent (id,day,data) VALUES ('typing_round:F','%1','%2');\n")
        .arg(tamperedDay, QString::fromUtf8(json).replace(QStringLiteral("typing_round:A"), QStringLiteral("typing_round:F")));
}

bool opensWithIntactLedger(const TrainingFile &file)
{
    // The opening itself is the check; the store is let go at once, so the file is closed again
    // for the next script or opening.
    try {
        file.open();
        return true;
    } catch (const WalletIntegrityFailure &) {
        return false;
    }
}

bool localCheckPasses(const TrainingFile &file)
{
    // Unlike the plain opening, this one does not throw on a damaged wallet, so the verdict comes
    // from the store's answer.
    return file.open(ledgerKey(), false, std::nullopt, true)->isLocalWalletIntact();
}

QList<WalletEvent> balanceEvents(TrainingStore &store)
{
    return store.read([](Database &database) { return WalletLedger::events(database); });
}

// Adds up the signed amounts: 40 earned and -30 spent give 10.
qint64 balance(TrainingStore &store)
{
    qint64 total = 0;
    for (const WalletEvent &event : store.read([](Database &database) { return WalletLedger::events(database); }))
        total += event.stars;
    return total;
}

} // namespace

class LedgerTamperingTest : public QObject {
    Q_OBJECT

private slots:
    void signingSwitchedOffIsDamage_data()
    {
        QTest::addColumn<QString>("script");
        // The trigger goes first because SQLite refuses to drop a column that a trigger still
        // names. With the column gone, the forged row and the real ones look alike: none has a
        // signature.
        QTest::newRow("column and trigger dropped, a row forged")
            << QStringLiteral("DROP TRIGGER signReward;\nALTER TABLE rewardEvent DROP COLUMN signature;\n")
                + forgedRowScript(500);
        QTest::newRow("column and trigger dropped") << QStringLiteral(
            "DROP TRIGGER signReward;\nALTER TABLE rewardEvent DROP COLUMN signature;\n");
        // The trigger's name and the column are still there, so looking for their presence alone
        // would find nothing wrong.
        QTest::newRow("trigger replaced by one that signs nothing")
            << QStringLiteral("DROP TRIGGER signReward;\n"
                              "CREATE TRIGGER signReward AFTER INSERT ON rewardEvent BEGIN SELECT 1; END;\n");
    }

    void signingSwitchedOffIsDamage()
    {
        QFETCH(QString, script);
        TrainingFile file;
        earnAndSpend(file);
        runSqliteScript(file, script);

        QVERIFY(!opensWithIntactLedger(file));
        // This opening comes between the two refusals on purpose: looking at the damaged wallet
        // must not clear it.
        QVERIFY(!localCheckPasses(file));
        // The mark stays: the next opening refuses the wallet as well.
        QVERIFY(!opensWithIntactLedger(file));
    }

    void recoveryPutsTheSigningBack()
    {
        TrainingFile file;
        earnAndSpend(file);
        runSqliteScript(file, QStringLiteral("DROP TRIGGER signReward;\nALTER TABLE rewardEvent DROP COLUMN signature;\n")
                                + forgedRowScript(500));
        // Confirms the damage first, so the recovery below is known to have something to repair.
        QVERIFY(!localCheckPasses(file));

        const auto store = file.open(ledgerKey(), false, std::nullopt, true);
        store->recoverLocalWallet(shanghai("2024-03-12T20:00:00"));
        // Both signed rows come back from their copies; the forged one earns nothing.
        QCOMPARE(balance(*store), 10);
        const QList<WalletEvent> events = store->read([](Database &database) { return WalletLedger::events(database); });
        QCOMPARE(events.constLast().note, QStringLiteral("家长在本机恢复账本，修复 2 条，隔离 1 条。"));
        store->queue().write([](Database &database) {
            WalletLedger::append(ledgerEvent("typing_round:B", Kind::typing, 2, noonOfMarch(12), "2024-03-12"), database);
        });
        // `IS` would also match a NULL signature against a NULL result; the length test rules such
        // rows out.
        const qint64 signedRows = store->read([](Database &database) {
            return database.fetchScalar<qint64>(
                "SELECT count(*) FROM rewardEvent WHERE signature IS walletSignature(data) AND length(signature)=32");
        });
        // `events` was read before the new award was appended, hence the one more. The sum holds
        // only if the recovered rows, the recovery's own note and the new award are all signed.
        QCOMPARE(signedRows, events.size() + 1);
        QVERIFY(opensWithIntactLedger(file));
    }

    void deletedRowsAreDamage_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("the spending row") << QStringLiteral("DELETE FROM rewardEvent WHERE id='%1';").arg(purchaseID);
        // A single `arg` call fills every `%1`, so the three deletions name the same row.
        QTest::newRow("the spending row with its outbox entry and copy")
            << QStringLiteral("DELETE FROM rewardEvent WHERE id='%1'; DELETE FROM rewardOutbox WHERE id='%1';"
                              "DELETE FROM walletRecoveryCopy WHERE id='%1';")
                   .arg(purchaseID);
        // An empty ledger is damage too; it must not pass for a new wallet.
        QTest::newRow("every row") << QStringLiteral("DELETE FROM rewardEvent;");
        QTest::newRow("the spending row and the seal")
            << QStringLiteral("DELETE FROM rewardEvent WHERE id='%1'; DELETE FROM rewardState WHERE key='ledgerSeal';")
                   .arg(purchaseID);
        // Lowers the count from 2 to 1 to fit the one row left, while the digest and signature in
        // the seal stay as they were. A check that only compared counts would accept this.
        QTest::newRow("the spending row and the seal's count")
            << QStringLiteral("DELETE FROM rewardEvent WHERE id='%1';"
                              "UPDATE rewardState SET data=replace(CAST(data AS TEXT),'\"count\":2','\"count\":1') "
                              "WHERE key='ledgerSeal';")
                   .arg(purchaseID);
    }

    void deletedRowsAreDamage()
    {
        QFETCH(QString, script);
        TrainingFile file;
        earnAndSpend(file);
        // Shows that the wallet was intact before the script, so the refusals below can only come
        // from the deletion.
        QVERIFY(opensWithIntactLedger(file));
        runSqliteScript(file, script);

        QVERIFY(!opensWithIntactLedger(file));
        QVERIFY(!localCheckPasses(file));
    }

    void recoveryAfterADeletionResealsAndSaysSo()
    {
        TrainingFile file;
        earnAndSpend(file);
        runSqliteScript(file, QStringLiteral("DELETE FROM rewardEvent WHERE id='%1';").arg(purchaseID));
        const auto store = file.open(ledgerKey(), false, std::nullopt, true);
        QVERIFY(!store->isLocalWalletIntact());

        store->recoverLocalWallet(shanghai("2024-03-12T20:00:00"));
        const QList<WalletEvent> events = store->read([](Database &database) { return WalletLedger::events(database); });
        // The award and the recovery's note. The deleted purchase does not return, and as nothing
        // was repaired or set aside, the note reports zero for both.
        QCOMPARE(events.size(), 2);
        QCOMPARE(events.constLast().note, QStringLiteral("家长在本机恢复账本，修复 0 条，隔离 0 条。"));
        QVERIFY(store->isLocalWalletIntact());
    }

    void walletsOwnRemovalsKeepTheSeal()
    {
        TrainingFile file;
        earnAndSpend(file);
        // A confirmed report with the same award at 35 instead of 40; opening with it replaces the
        // local row, and 35 - 30 leaves 5.
        RewardReport confirmed;
        confirmed.events = {earned(35)};
        {
            // The braces close this store before the file is opened again, so the next opening
            // judges what was actually written.
            const auto store = file.open(ledgerKey(), false, confirmed);
            QCOMPARE(balance(*store), 5);
        }
        // The quarantined and replaced row left the seal in step with the ledger.
        QVERIFY(opensWithIntactLedger(file));
    }

    void repeatedAppendLeavesTheSealAsItWas()
    {
        TrainingFile file;
        earnAndSpend(file);
        const auto store = file.open();
        // Reads the stored seal afresh on each call, so the two results can be compared as they
        // stand in the database.
        const auto seal = [&store] {
            return store->read([](Database &database) { return RewardState::readData(LedgerSeal::stateKey, database); });
        };
        const auto before = seal();
        // The same purchase under an id already booked. If the seal counted it again, it would no
        // longer match the rows and the wallet would look damaged.
        store->queue().write([](Database &database) { WalletLedger::append(spent(), database); });
        QCOMPARE(seal(), before);
        // Two missing seals would compare equal as well; this makes sure there was one.
        QVERIFY(before);
    }

    void oldDatabaseIsSealedWhenBroughtUpToDate()
    {
        TrainingFile file;
        earnAndSpend(file);
        // As a database written before the seal existed: the same rows, no seal, no record of it.
        runSqliteScript(file, QStringLiteral("DELETE FROM rewardState WHERE key='ledgerSeal';"
                                           "DELETE FROM kivora_migrations WHERE name='wallet-ledger-seal';"));
        {
            const auto store = file.open();
            QCOMPARE(TrainingMigrations::migrator().appliedMigrations(store->queue()).constLast(),
                     QStringLiteral("wallet-ledger-seal"));
            QCOMPARE(balance(*store), 10);
        }
        // Only the seal made by the opening above can give this deletion away, which shows that it
        // covers the rows that were already there.
        runSqliteScript(file, QStringLiteral("DELETE FROM rewardEvent WHERE id='%1';").arg(purchaseID));
        QVERIFY(!opensWithIntactLedger(file));
    }

    void movingRowsDoesNotChangeTheDaysPause()
    {
        TrainingFile file;
        {
            // Pause at nine, resumption at ten, pause at eleven: by time the day ends paused.
            const auto store = file.open();
            store->setLocalViewingPause(true, shanghai("2024-03-13T09:00:00"));
            store->setLocalViewingPause(false, shanghai("2024-03-13T10:00:00"));
            store->setLocalViewingPause(true, shanghai("2024-03-13T11:00:00"));
        }
        // The resumption moved behind the last pause, as UPDATE … SET rowid does it.
        runSqliteScript(file, QStringLiteral("UPDATE rewardEvent SET rowid=(SELECT max(rowid)+1 FROM rewardEvent) "
                                           "WHERE id LIKE 'parent_mac:viewing:%' AND CAST(data AS TEXT) LIKE '%恢复%';"));
        // The plain opening would throw on damage, so getting a store here shows that a changed
        // rowid alone is not taken for tampering.
        const auto store = file.open();
        const QList<WalletEvent> events = balanceEvents(*store);
        // Confirms that the move worked: events come back in row order, with the resumption last.
        // Taking the last row as the current state would therefore lift the pause, yet the checks
        // below expect it to hold at noon.
        QCOMPARE(events.constLast().kind, Kind::localResume);
        const Date noon = shanghai("2024-03-13T12:00:00");
        QVERIFY(WalletEvent::localPauseActive(events, store->appliedRules(), noon));
        QCOMPARE(WalletEvent::viewingBlockReason(events, store->appliedRules(), true, noon),
                 std::optional<QString>(QStringLiteral("家长暂停了观看")));
        // The day stands paused: pausing again writes nothing.
        store->setLocalViewingPause(true, noon);
        // Compared with the count from before the call, since an added row would leave the pause
        // itself looking right.
        QCOMPARE(balanceEvents(*store).size(), events.size());
    }

    void withoutAKeyNothingIsSealed()
    {
        TrainingFile file;
        // Opened without a key. The award is still booked and readable, but no seal may be stored
        // for it.
        const auto store = file.open(std::nullopt);
        store->queue().write([](Database &database) { WalletLedger::append(earned(), database); });
        QCOMPARE(store->read([](Database &database) {
            return database.fetchScalar<qint64>("SELECT count(*) FROM rewardState WHERE key='ledgerSeal'");
        }),
                 0);
        QCOMPARE(balance(*store), 40);
    }
};

KIVORA_REGISTER_TEST(LedgerTamperingTest)
#include "LedgerTamperingTest.moc"
