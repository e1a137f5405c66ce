/*
 * Damages signed ledgers from outside the program and checks that opening them again reports the
 * damage instead of accepting or re-signing what is found. A KeyringRecords object remembers which
 * owners were opened before, and that memory, kept outside the database, is what later openings
 * are held to. The usual path is to earn and spend through one store, let it close, change the
 * file, see the strict opening fail, then open with the local wallet check and recover. The order
 * matters: an owner must have been opened once through the same keyring before its losses count as
 * damage.
 */
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"
#include "KivoraCore/Wallet/WalletSchema.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QFile>

// A ledger that this computer's keyring records as signed, against someone with the stock
// sqlite3 tool: switching the signing off, copying another child's ledger in, emptying the
// database. Each database is opened as the program opens it, with its binding.

using namespace kivora;
using namespace kivora::testing;

namespace {

using Kind = WalletEvent::Kind;

const QString recordedDay = QStringLiteral("2024-03-10");
// Fixed, so that the script that deletes the spending row can name it.
const QString recordedPurchase = QStringLiteral("redeem:0E1D2C3B-4A59-4867-9586-A4B3C2D1E0F9");

// The id and day stay the same whatever the amount, so the ledgers of two children can hold an
// award with the same id and differ in its stars.
WalletEvent recordedAward(qint64 stars = 40)
{
    return ledgerEvent(QStringLiteral("typing_round:A"), Kind::typing, stars, noonOfMarch(10), recordedDay);
}

WalletEvent recordedPurchaseEvent()
{
    return ledgerEvent(recordedPurchase, Kind::redeem, -30, noonOfMarch(10), recordedDay, 600);
}

// Sums the stars of all events, spending being negative: 40 and -30 give 10. Reading the events
// throws WalletIntegrityFailure on a damaged ledger, so this also serves as a check that reading
// is refused.
qint64 recordedBalance(TrainingStore &store)
{
    qint64 total = 0;
    for (const WalletEvent &event : store.read([](Database &database) { return WalletLedger::events(database); }))
        total += event.stars;
    return total;
}

/// Whether the database opens with a ledger that verifies (the opening of a family's child,
/// which refuses a damaged ledger).
bool opensIntact(KeyringRecords &keyring, const TrainingFile &file, const QString &owner)
{
    try {
        // The returned store is destroyed at once, so the database is closed again before the
        // caller goes on. Exceptions other than the integrity failure pass through and fail the
        // test instead of counting as damage.
        keyring.open(file, owner);
        return true;
    } catch (const WalletIntegrityFailure &) {
        return false;
    }
}

/// Earned 40, spent 30: a balance of 10.
void earnAndSpendRecorded(KeyringRecords &keyring, const TrainingFile &file, const QString &owner)
{
    // The store lives only as long as this function, so the file is closed before a test runs a
    // script on it, truncates it or removes it.
    const auto store = keyring.open(file, owner);
    store->write([](Database &database) {
        WalletLedger::append(recordedAward(), database);
        WalletLedger::append(recordedPurchaseEvent(), database);
    });
    QCOMPARE(recordedBalance(*store), 10);
}

// Removes the record that these three migrations ran, so that by its own account the database has
// yet to be signed.
const QString signingMigrations =
    QStringLiteral("DELETE FROM kivora_migrations WHERE name IN ('wallet-signatures','wallet-recovery-copy',"
                   "'wallet-ledger-seal');\n");

} // namespace

class RecordedLedgerTest : public QObject {
    Q_OBJECT

private slots:
    void lostSigningIsNeverSignedAgain_data()
    {
        QTest::addColumn<QString>("script");
        // The trigger goes before the column it serves. The award's data is a blob, so it is cast
        // to text for the replacement and back again, turning 40 stars into 990.
        QTest::newRow("signing, copies, seal and their records gone, an award raised")
            << QStringLiteral("DROP TRIGGER signReward;\nALTER TABLE rewardEvent DROP COLUMN signature;\n"
                              "DROP TABLE walletRecoveryCopy;\nDELETE FROM rewardState WHERE key='ledgerSeal';\n")
                + signingMigrations
                + QStringLiteral("UPDATE rewardEvent SET data=CAST(replace(CAST(data AS TEXT),'\"stars\":40',"
                                 "'\"stars\":990') AS BLOB);\n");
        // Without the -30 row the remaining events would add up to 40 instead of 10.
        QTest::newRow("a spending row, the seal and the seal's record gone")
            << QStringLiteral("DELETE FROM rewardEvent WHERE id='%1';\nDELETE FROM rewardState WHERE key='ledgerSeal';\n"
                              "DELETE FROM kivora_migrations WHERE name='wallet-ledger-seal';\n")
                   .arg(recordedPurchase);
        // Rows, signatures and seal all stay as they were here; the missing migration records
        // alone must count as damage.
        QTest::newRow("the records of the signing migrations alone") << signingMigrations;
        QTest::newRow("the recovery copy and its record")
            << QStringLiteral("DROP TABLE walletRecoveryCopy;\n"
                              "DELETE FROM kivora_migrations WHERE name='wallet-recovery-copy';\n");
        // With the records of the first wallet migrations gone as well, the database looks as if
        // it had never had a wallet.
        QTest::newRow("the wallet's tables and every wallet record")
            << QStringLiteral("DROP TABLE rewardEvent; DROP TABLE rewardState; DROP TABLE giftOrder;"
                              "DROP TABLE rewardOutbox; DROP TABLE walletRecoveryCopy;\n")
                + signingMigrations
                + QStringLiteral("DELETE FROM kivora_migrations WHERE name IN ('reward-wallet','wallet-rules-seal');\n");
    }

    void lostSigningIsNeverSignedAgain()
    {
        QFETCH(QString, script);
        TrainingFile file;
        KeyringRecords keyring;
        earnAndSpendRecorded(keyring, file, QStringLiteral("A.sqlite"));
        runSqliteScript(file, script);

        QVERIFY(!opensIntact(keyring, file, QStringLiteral("A.sqlite")));
        // With the local wallet check asked for, damage no longer stops the opening. The store
        // reports it through isLocalWalletIntact() and still refuses to read the events.
        const auto store = keyring.open(file, QStringLiteral("A.sqlite"), true);
        QVERIFY(!store->isLocalWalletIntact());
        QVERIFY_THROWS_EXCEPTION(WalletIntegrityFailure, recordedBalance(*store));

        // The parent's recovery checks every row: whatever could not be vouched for earns
        // nothing, and no row is signed as it was found.
        store->recoverLocalWallet(shanghai("2024-03-12T20:00:00"));
        QVERIFY(store->isLocalWalletIntact());
        // The balance left depends on the script, so only an upper bound is checked. Losing the
        // purchase may leave the full 40, but the 990 written by the first script must not
        // survive.
        QVERIFY(recordedBalance(*store) <= recordedAward().stars);
        // The strict opening has to succeed again, so recovery must leave behind everything that
        // opening checks.
        QVERIFY(opensIntact(keyring, file, QStringLiteral("A.sqlite")));
    }

    void aLedgerNotYetRecordedIsBoundAtItsFirstOpening()
    {
        TrainingFile file;
        {
            // A database of an earlier version: sealed, but not for any owner.
            const auto store = file.open();
            // Opened without a binding and without the keyring, so neither side knows an owner for
            // these rows yet.
            store->write([](Database &database) {
                WalletLedger::append(recordedAward(), database);
                WalletLedger::append(recordedPurchaseEvent(), database);
            });
        }
        KeyringRecords keyring;
        // The new keyring has no record of the owner, so this opening passes false in the binding
        // and the existing balance of 10 is accepted. The same call further down passes true.
        QCOMPARE(recordedBalance(*keyring.open(file, QStringLiteral("A.sqlite"))), 10);
        // Reads the seal with the sqlite3 tool, to see the stored text itself: the owner's name
        // must have been written into it.
        const ToolRun seal = runTool(QStringLiteral("sqlite3"), {file.path(), QStringLiteral(
            "SELECT CAST(data AS TEXT) FROM rewardState WHERE key='ledgerSeal'")});
        QVERIFY2(seal.output.contains("\"ledger\":\"A.sqlite\""), seal.output.constData());
        QCOMPARE(recordedBalance(*keyring.open(file, QStringLiteral("A.sqlite"))), 10);

        // From here on its migrations' records are as much part of it as its rows.
        runSqliteScript(file, QStringLiteral("DELETE FROM kivora_migrations WHERE name='wallet-ledger-seal';"));
        QVERIFY(!opensIntact(keyring, file, QStringLiteral("A.sqlite")));
    }

    void anotherChildsLedgerIsDamage_data()
    {
        QTest::addColumn<bool>("wholeFile");
        QTest::newRow("rows and seal copied with sqlite3") << false;
        QTest::newRow("the database file copied") << true;
    }

    // Gives two owners an award with the same id, 400 stars for one and 2 for the other, then puts
    // the richer ledger in the poorer one's place. The stores are temporaries that close at the
    // end of their statements, so both files are closed before the copying.
    void anotherChildsLedgerIsDamage()
    {
        QFETCH(bool, wholeFile);
        TrainingFile richer;
        TrainingFile poorer;
        KeyringRecords keyring;
        keyring.open(richer, QStringLiteral("A.sqlite"))->write([](Database &database) {
            WalletLedger::append(recordedAward(400), database);
        });
        keyring.open(poorer, QStringLiteral("B.sqlite"))->write([](Database &database) {
            WalletLedger::append(recordedAward(2), database);
        });
        if (wholeFile) {
            // QFile::copy() does not overwrite an existing file, so the old one has to go first.
            QVERIFY(QFile::remove(poorer.path()));
            QVERIFY(QFile::copy(richer.path(), poorer.path()));
        } else {
            // The trigger calls a function the sqlite3 tool lacks: it is put back as it was.
            runSqliteScript(poorer, QStringLiteral("ATTACH '%1' AS richer;\nDROP TRIGGER signReward;\n"
                                             "DELETE FROM rewardEvent; INSERT INTO rewardEvent SELECT * FROM richer.rewardEvent;\n"
                                             "DELETE FROM rewardState WHERE key='ledgerSeal';\n"
                                             "INSERT INTO rewardState SELECT * FROM richer.rewardState WHERE key='ledgerSeal';\n")
                                      .arg(richer.path())
                                  + WalletSchema::copyingSigningTrigger + QLatin1Char(';'));
        }

        // In the whole-file copy rows and seal still agree with each other. What does not fit is
        // the owner: the ledger was bound to A.sqlite and is opened here as B.sqlite.
        QVERIFY(!opensIntact(keyring, poorer, QStringLiteral("B.sqlite")));
        QVERIFY(!keyring.open(poorer, QStringLiteral("B.sqlite"), true)->isLocalWalletIntact());
        // The child it belongs to still has it intact.
        QCOMPARE(recordedBalance(*keyring.open(richer, QStringLiteral("A.sqlite"))), 400);
    }

    void emptiedDatabaseIsDamageNeverAFreshWallet_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("emptied to zero bytes") << false;
        QTest::newRow("deleted") << true;
    }

    void emptiedDatabaseIsDamageNeverAFreshWallet()
    {
        QFETCH(bool, deleted);
        TrainingFile file;
        KeyringRecords keyring;
        earnAndSpendRecorded(keyring, file, QStringLiteral("A.sqlite"));
        if (deleted) {
            QVERIFY(QFile::remove(file.path()));
        } else {
            // Truncating keeps a file of zero bytes, which SQLite takes for an empty database. As
            // with the deleted file, the keyring's record is what tells this loss from a wallet
            // that is new.
            QFile emptied(file.path());
            QVERIFY(emptied.open(QIODevice::WriteOnly | QIODevice::Truncate));
        }

        QVERIFY(!opensIntact(keyring, file, QStringLiteral("A.sqlite")));
        const auto store = keyring.open(file, QStringLiteral("A.sqlite"), true);
        QVERIFY(!store->isLocalWalletIntact());
        // Nothing can be earned on it until a parent has seen to it.
        const qint64 granted = store->write([](Database &database) {
            // Asks for 3 stars and gets 0: on a damaged wallet the grant is turned down through
            // its result, not by an exception.
            return WalletLedger::grantLearningReward(QStringLiteral("typing_round:B"), Kind::typing, 3,
                                                     noonOfMarch(12), std::nullopt, database);
        });
        QCOMPARE(granted, 0);

        store->recoverLocalWallet(shanghai("2024-03-12T20:00:00"));
        QVERIFY(store->isLocalWalletIntact());
        const QList<WalletEvent> events = store->read([](Database &database) { return WalletLedger::events(database); });
        // The earlier award and purchase are not brought back; the one event left is the
        // recovery's own, known by its id prefix.
        QCOMPARE(events.size(), 1);
        QVERIFY(events.constFirst().id.startsWith(WalletEventID::localWalletRecoveryPrefix));
    }
};

KIVORA_REGISTER_TEST(RecordedLedgerTest)
#include "RecordedLedgerTest.moc"
