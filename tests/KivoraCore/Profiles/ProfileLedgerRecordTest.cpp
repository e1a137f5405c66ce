/*
 * Builds children's databases through the profile store, closes it, damages the files on disk and
 * opens it again to see whether the wallet is reported as intact. The in-memory keyring is
 * installed once per test and outlives the reopening, so the record of signed ledgers is still
 * there when the files are not.
 */
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/WalletLedger.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "tests/KivoraCore/Profiles/ProfileTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QFile>

// The child profile store keeps in the keyring which children's ledgers were signed: a
// child's database emptied, deleted or replaced by a sibling's is damage, never a fresh
// wallet.

using namespace kivora;
using namespace kivora::testing;

namespace {

// The event ID is a parameter so that one child can be given several distinct wallet events.
void earnThreeTickets(TrainingStore &store, const QString &id = QStringLiteral("typing_round:A"))
{
    store.write([&id](Database &database) {
        WalletLedger::append(ledgerEvent(id, WalletEvent::Kind::typing, 3, noonOfMarch(10), QStringLiteral("2024-03-10")),
                             database);
    });
}

void removeDatabase(const QString &path, bool keepEmptyFile)
{
    // SQLite's side files go too: a leftover write-ahead log could bring old pages back into the
    // file that takes the database's place. They may not exist, so the result is ignored.
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
    if (!keepEmptyFile) {
        QVERIFY(QFile::remove(path));
        return;
    }
    QFile emptied(path);
    QVERIFY(emptied.open(QIODevice::WriteOnly | QIODevice::Truncate));
}

} // namespace

class ProfileLedgerRecordTest : public QObject {
    Q_OBJECT

private slots:
    void init() { Keychain::setSharedBackendForTesting(std::make_shared<MemoryKeychainBackend>()); }
    void cleanup() { Keychain::setSharedBackendForTesting(nullptr); }

    void lostDatabaseOfASignedLedgerIsDamage_data()
    {
        QTest::addColumn<bool>("keepEmptyFile");
        QTest::newRow("emptied to zero bytes") << true;
        QTest::newRow("deleted") << false;
    }

    void lostDatabaseOfASignedLedgerIsDamage()
    {
        QFETCH(bool, keepEmptyFile);
        ProfileFolder folder;
        ChildProfile child;
        {
            // The inner scope closes the profile store and its database before the files are
            // touched.
            const auto profiles = folder.open();
            child = profiles->create(QStringLiteral("小舟"));
            earnThreeTickets(*profiles->store(child.id));
        }
        // The record is kept under the database's path. Without this check, a ledger that was
        // never recorded would make the rest of the test pointless.
        QVERIFY(DeviceSecret::isLedgerRecorded(folder.filePath(child.databaseFileName())));
        removeDatabase(folder.filePath(child.databaseFileName()), keepEmptyFile);

        const auto profiles = folder.open();
        const auto store = profiles->store(child.id);
        QVERIFY(!store->isLocalWalletIntact());

        // Recovery acts on the store that is already open: the same object reports an intact
        // wallet afterwards.
        profiles->recoverLocalWallet(child.id);
        QVERIFY(store->isLocalWalletIntact());
    }

    void aSiblingsDatabaseIsDamage()
    {
        ProfileFolder folder;
        ChildProfile richer;
        ChildProfile poorer;
        {
            const auto profiles = folder.open();
            richer = profiles->create(QStringLiteral("大舟"));
            poorer = profiles->create(QStringLiteral("小舟"));
            earnThreeTickets(*profiles->store(richer.id));
            earnThreeTickets(*profiles->store(richer.id), QStringLiteral("typing_round:B"));
            // Opening the store creates the poorer child's database, which must exist for
            // removeDatabase to delete it.
            profiles->store(poorer.id);
        }
        const QString poorerFile = folder.filePath(poorer.databaseFileName());
        // QFile::copy does not overwrite, so the old file has to go first.
        removeDatabase(poorerFile, false);
        QVERIFY(QFile::copy(folder.filePath(richer.databaseFileName()), poorerFile));

        const auto profiles = folder.open();
        QVERIFY(!profiles->store(poorer.id)->isLocalWalletIntact());
        // The source of the copy is unchanged and must not be reported as damaged along with it.
        QVERIFY(profiles->store(richer.id)->isLocalWalletIntact());
    }
};

KIVORA_REGISTER_TEST(ProfileLedgerRecordTest)
#include "ProfileLedgerRecordTest.moc"
