/*
 * Checks that the wallet key stays the same when the keyring goes away and comes back, whether the
 * key was first made with the keyring present or during an outage. Each simulated start drops the
 * shared backend and reads the key again, and the test then looks into the keyring and the file
 * store directly to see which one holds it.
 */
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraPlatform/Keychain/FileKeychainBackend.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/SecretServiceKeychainBackend.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/KivoraPlatform/Keychain/KeychainEnvironment.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

const QString keychainService = QString::fromLatin1(DeviceSecret::service);
const QString walletKeyAccount = QString::fromLatin1(DeviceSecret::Account::walletKey);

// The wallet key as a new start of the program reads it.
QByteArray walletKeyAtStart()
{
    // Without this the backend of the previous start would stay in use and the change of the
    // keyring would go unnoticed.
    Keychain::setSharedBackendForTesting(nullptr);
    return DeviceSecret::walletKey();
}

} // namespace

// The ledger key against the private gnome-keyring that run-with-keyring.sh starts: a key
// once made is the key of every later start, however the keyring comes and goes.
class DeviceSecretOutageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // init() deletes the wallet key from the keyring, so this has to fail first: QtTest runs
        // no test function after a failed initTestCase().
        QVERIFY2(qEnvironmentVariableIsSet("KIVORA_TEST_KEYRING"),
                 "run this test through run-with-keyring.sh, never against a real keyring");
        AppPaths::configure(false);
    }

    // The keyring outlives a single row, so a key left by the previous one would be found instead
    // of a new one being made.
    void init() { SecretServiceKeychainBackend().remove(keychainService, walletKeyAccount); }

    void cleanup() { Keychain::setSharedBackendForTesting(nullptr); }

    void ledgerKeyIsNeverReplaced_data()
    {
        // Supplies the keyringFirst and outage columns that the test fetches.
        addOutageOrders();
    }

    void ledgerKeyIsNeverReplaced()
    {
        QFETCH(bool, keyringFirst);
        QFETCH(KeyringOutage, outage);
        const DataHome home;
        FileKeychainBackend fileStore(AppPaths::keychainRoot() + "/Keychain");
        QByteArray key;
        if (keyringFirst) {
            key = walletKeyAtStart();
            {
                const KeyringOut out(outage);
                // With the key out of reach the start must fail. Making a new key in the file
                // store would replace the ledger key, so that store has to be empty afterwards.
                QCOMPARE(pairingFailureOf([] { walletKeyAtStart(); }), QStringLiteral("无法读取设备钥匙串（-25291）。"));
            }
            QCOMPARE(fileStore.load(keychainService, walletKeyAccount).status, KeychainStatus::itemNotFound);
        } else {
            {
                // The outage lasts as long as `out`, so the inner block ends it before the checks
                // that follow.
                const KeyringOut out(outage);
                key = walletKeyAtStart();
            }
            QCOMPARE(fileStore.load(keychainService, walletKeyAccount).data, key);
        }
        QCOMPARE(key.size(), DeviceSecret::keyLength);
        // The keyring is back in both orders, and the start must still find the first key.
        QCOMPARE(walletKeyAtStart(), key);
        const KeychainItemResult inKeyring = SecretServiceKeychainBackend().load(keychainService, walletKeyAccount);
        // A key made during the outage stays in the file store and is not copied into the keyring.
        QCOMPARE(inKeyring.status, keyringFirst ? KeychainStatus::success : KeychainStatus::itemNotFound);
    }
};

KIVORA_REGISTER_TEST(DeviceSecretOutageTest)
#include "DeviceSecretOutageTest.moc"
