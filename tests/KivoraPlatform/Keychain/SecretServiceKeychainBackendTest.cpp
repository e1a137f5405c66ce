#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/SecretServiceKeychainBackend.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/KivoraPlatform/Keychain/KeychainBackendContract.h"
#include "tests/KivoraPlatform/Keychain/KeychainEnvironment.h"
#include "tests/support/TestRegistry.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QFileInfo>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

Q_DECLARE_METATYPE(kivora::test::KeyringOutage)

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
        QTest::addColumn<bool>("keyringFirst");
        QTest::addColumn<KeyringOutage>("outage");
        QTest::newRow("keyring, then no keyring on the bus") << true << KeyringOutage::keyringGone;
        QTest::newRow("keyring, then no bus address") << true << KeyringOutage::busGone;
        QTest::newRow("no keyring on the bus, then the keyring") << false << KeyringOutage::keyringGone;
        QTest::newRow("no bus address, then the keyring") << false << KeyringOutage::busGone;
    }

    void storeChosenFirstOutlastsAnOutage()
    {
        QFETCH(bool, keyringFirst);
        QFETCH(KeyringOutage, outage);
        const DataHome home;
        AppPaths::configure(false);
        const QString fileStore = AppPaths::dataRoot() + "/Keychain";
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

    // A fresh account's keyring without a default collection: the request to create one
    // cannot be shown here (no display), so it stays without and says so.
    void missingDefaultCollectionIsAskedForAndNeverNotFound()
    {
        const QDBusObjectPath login = defaultCollection();
        setDefaultCollection(QDBusObjectPath("/"));
        const int noDefault = KeychainStatus::noDefaultKeychain;
        const int loaded = backend().load(service(), "key").status;
        const int asked = backend().makeReady();
        const int added = backend().add(service(), "key", "v");
        setDefaultCollection(login);
        QCOMPARE(loaded, noDefault);
        QCOMPARE(asked, noDefault);
        QCOMPARE(added, noDefault);
        QCOMPARE(backend().makeReady(), 0);
        QCOMPARE(backend().load(service(), "key").status, KeychainStatus::itemNotFound);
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

    static QDBusObjectPath defaultCollection()
    {
        QDBusInterface keyring("org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service");
        const QDBusReply<QDBusObjectPath> collection = keyring.call("ReadAlias", "default");
        if (!collection.isValid())
            qWarning() << "ReadAlias:" << collection.error().message();
        return collection.value();
    }

    static void setDefaultCollection(const QDBusObjectPath &collection)
    {
        QDBusInterface keyring("org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service");
        const QDBusMessage reply = keyring.call("SetAlias", "default", QVariant::fromValue(collection));
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    }

    static void lockDefaultCollection()
    {
        QDBusInterface keyring("org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service");
        const QDBusMessage reply = keyring.call("Lock", QVariant::fromValue(QList<QDBusObjectPath>{defaultCollection()}));
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    }
};

KIVORA_REGISTER_TEST(SecretServiceKeychainBackendTest)
#include "SecretServiceKeychainBackendTest.moc"
