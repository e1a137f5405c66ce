#include "KivoraPlatform/Keychain/FileKeychainBackend.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/KeychainStoreChoice.h"
#include "KivoraPlatform/Keychain/SecretServiceKeychainBackend.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/KivoraPlatform/Keychain/KeychainBackendContract.h"
#include "tests/KivoraPlatform/Keychain/KeychainEnvironment.h"
#include "tests/support/TestRegistry.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

// Runs against the private gnome-keyring that run-with-keyring.sh starts on a private bus.
class SecretServiceKeychainBackendTest : public test::KeychainBackendContract {
    Q_OBJECT

protected:
    std::shared_ptr<KeychainBackend> makeBackend() override
    {
        return std::make_shared<SecretServiceKeychainBackend>();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("KIVORA_TEST_KEYRING"),
                 "run this test through run-with-keyring.sh, never against a real keyring");
    }

    void sessionWithKeyringChoosesIt()
    {
        AppPaths::configure(false);
        Keychain::setSharedBackendForTesting(nullptr);
        QVERIFY(SecretServiceKeychainBackend::isAvailable());
        QVERIFY(dynamic_cast<SecretServiceKeychainBackend *>(Keychain::shared().backend().get()));
        Keychain::setSharedBackendForTesting(nullptr);
    }

    // Someone with a text editor switches the remembered store to a file store they filled
    // with a ledger key of their own: the keyring stays the store.
    void markerSwitchedToAPlantedFileStoreIsRefused()
    {
        QTemporaryDir dataRoot;
        const KeychainStoreChoice choice(dataRoot.filePath("Kivora"), dataRoot.filePath("Kivora-Keychain"));
        QCOMPARE(choice.resolve().store, KeychainStoreChoice::Store::secretService);
        {
            QFile marker(choice.markerPath());
            QVERIFY(marker.open(QIODevice::WriteOnly | QIODevice::Truncate));
            marker.write("file\n");
        }
        FileKeychainBackend planted(choice.fileStoreFolder());
        QCOMPARE(planted.add(QStringLiteral("com.veltrin.kivora.device"), QStringLiteral("ledger-hmac"), QByteArray(32, 'p')),
                 0);

        const KeychainStoreChoice::Outcome outcome = choice.resolve();
        QCOMPARE(outcome.status, 0);
        QCOMPARE(outcome.store, KeychainStoreChoice::Store::secretService);
        QFile marker(choice.markerPath());
        QVERIFY(marker.open(QIODevice::ReadOnly));
        QCOMPARE(marker.readAll(), QByteArray("secret-service\n"));
    }

    void absentKeyringNameIsNotOffered()
    {
        QVERIFY(!SecretServiceKeychainBackend::isAvailable("org.freedesktop.secrets.kivora.absent"));
    }

    void itemsLiveInTheDefaultCollectionForOtherClientsToo()
    {
        QCOMPARE(backend().add(service(), "key", "shared"), 0);
        SecretServiceKeychainBackend otherClient;
        QCOMPARE(otherClient.load(service(), "key").data, QByteArray("shared"));
    }

    // The store chosen at the first start stays the store, whichever went missing later.
    void storeChosenFirstOutlastsAnOutage_data()
    {
        addOutageOrders();
    }

    void storeChosenFirstOutlastsAnOutage()
    {
        QFETCH(bool, keyringFirst);
        QFETCH(KeyringOutage, outage);
        const DataHome home;
        AppPaths::configure(false);
        const QString fileStore = AppPaths::keychainRoot() + "/Keychain";
        if (keyringFirst) {
            QCOMPARE(startAgain().add(service(), "key", "kept"), 0);
            {
                const KeyringOut out(outage);
                QCOMPARE(startAgain().load(service(), "key").status, KeychainStatus::notAvailable);
                QCOMPARE(Keychain::shared().load(service(), "absent").status, KeychainStatus::notAvailable);
                QCOMPARE(Keychain::shared().add(service(), "new", "v"), KeychainStatus::notAvailable);
            }
            QVERIFY(!QFileInfo::exists(fileStore));
        } else {
            {
                const KeyringOut out(outage);
                QCOMPARE(startAgain().add(service(), "key", "kept"), 0);
            }
            QVERIFY(QFileInfo(fileStore).isDir());
            QCOMPARE(SecretServiceKeychainBackend().load(service(), "key").status, KeychainStatus::itemNotFound);
        }
        QCOMPARE(startAgain().load(service(), "key").data, QByteArray("kept"));
        QCOMPARE(Keychain::shared().accounts(service()).accounts, QStringList{"key"});
        Keychain::setSharedBackendForTesting(nullptr);
    }

    // One backend keeps its session with the keyring between operations: a keyring gone
    // out of reach answers as such, and the same backend reaches it again once it is back.
    void oneBackendFollowsAnOutage_data()
    {
        QTest::addColumn<KeyringOutage>("outage");
        QTest::newRow("no keyring on the bus") << KeyringOutage::keyringGone;
        QTest::newRow("no bus address") << KeyringOutage::busGone;
    }

    void oneBackendFollowsAnOutage()
    {
        QFETCH(KeyringOutage, outage);
        QCOMPARE(backend().add(service(), "key", "kept"), 0);
        {
            const KeyringOut out(outage);
            QCOMPARE(backend().load(service(), "key").status, KeychainStatus::notAvailable);
            QCOMPARE(backend().add(service(), "new", "v"), KeychainStatus::notAvailable);
        }
        const KeychainItemResult again = backend().load(service(), "key");
        QCOMPARE(again.status, 0);
        QCOMPARE(again.data, QByteArray("kept"));
    }

    // A keyring that restarted lost the sessions it had: the backend opens a new one.
    void oneBackendReachesARestartedKeyring()
    {
        QCOMPARE(backend().add(service(), "key", "kept"), 0);
        restartKeyring();
        const KeychainItemResult again = backend().load(service(), "key");
        QCOMPARE(again.status, 0);
        QCOMPARE(again.data, QByteArray("kept"));
        QCOMPARE(backend().update(service(), "key", "changed"), 0);
        QCOMPARE(SecretServiceKeychainBackend().load(service(), "key").data, QByteArray("changed"));
    }

    // A fresh account's keyring without a default collection (the run without a login
    // keyring): the request to create one cannot be shown here (no display), so it stays
    // without and says so, never "not found".
    void missingDefaultCollectionIsAskedForAndNeverNotFound()
    {
        if (!qEnvironmentVariableIsSet("KIVORA_TEST_KEYRING_WITHOUT_LOGIN"))
            QSKIP("runs against the keyring without a login collection");
        const int noDefault = KeychainStatus::noDefaultKeychain;
        QCOMPARE(backend().load(service(), "key").status, noDefault);
        QCOMPARE(backend().makeReady(), noDefault);
        QCOMPARE(backend().add(service(), "key", "v"), noDefault);
        QCOMPARE(backend().accounts(service()).status, noDefault);
    }

    // Last: the keyring stays locked for the rest of the run, since unlocking needs a prompt.
    void lockedKeyringIsAnErrorNeverNotFound()
    {
        QCOMPARE(backend().add(service(), "present", "v"), 0);
        lockDefaultCollection();
        const int locked = KeychainStatus::interactionNotAllowed;
        QCOMPARE(backend().load(service(), "present").status, locked);
        QCOMPARE(backend().load(service(), "absent").status, locked);
        QCOMPARE(backend().update(service(), "present", "changed"), locked);
        QCOMPARE(backend().add(service(), "new", "v"), locked);
        QCOMPARE(backend().remove(service(), "absent"), locked);
        QCOMPARE(backend().accounts(service()).status, locked);
    }

private:
    // The shared keychain as a new start of the program finds it.
    static Keychain &startAgain()
    {
        Keychain::setSharedBackendForTesting(nullptr);
        return Keychain::shared();
    }

    // Replaces the test bus's keyring with a new one over the same files, unlocked with the
    // same password, and waits until the new one owns the keyring's name.
    static void restartKeyring()
    {
        const QString name = QStringLiteral("org.freedesktop.secrets");
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        const QString before = bus->serviceOwner(name).value();
        QVERIFY(!before.isEmpty());
        QProcess keyring;
        keyring.start(QStringLiteral("gnome-keyring-daemon"),
                      {QStringLiteral("--replace"), QStringLiteral("--daemonize"), QStringLiteral("--unlock"),
                       QStringLiteral("--components=secrets")});
        QVERIFY2(keyring.waitForStarted(), qPrintable(keyring.errorString()));
        keyring.write("kivora-test");
        keyring.closeWriteChannel();
        QVERIFY(keyring.waitForFinished(30000));
        QTRY_VERIFY_WITH_TIMEOUT(!bus->serviceOwner(name).value().isEmpty() && bus->serviceOwner(name).value() != before,
                                 30000);
    }

    static void lockDefaultCollection()
    {
        QDBusInterface keyring("org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service");
        const QDBusReply<QDBusObjectPath> collection = keyring.call("ReadAlias", "default");
        QVERIFY2(collection.isValid(), qPrintable(collection.error().message()));
        const QDBusMessage reply = keyring.call("Lock", QVariant::fromValue(QList<QDBusObjectPath>{collection.value()}));
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    }
};

KIVORA_REGISTER_TEST(SecretServiceKeychainBackendTest)
#include "SecretServiceKeychainBackendTest.moc"
