/*
 * Checks which store the shared Keychain picks, how it answers when that store is out of reach,
 * and how store() and concurrent calls behave. The choice depends on the AppPaths mode, on a
 * keychain-store marker file under AppPaths::keychainRoot() and on whether a keyring answers,
 * which none does here. Tests of the choice prepare the folders, reset the shared backend and only
 * then call Keychain::shared(). DataHome gives such a test its own root. An unreachable or unclear
 * store must give an error instead of itemNotFound, and no second store may be started in its
 * place.
 */
#include "KivoraPlatform/Keychain/FileKeychainBackend.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "KivoraPlatform/Keychain/SecretServiceKeychainBackend.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/KivoraPlatform/Keychain/KeychainEnvironment.h"
#include "tests/support/FileMode.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <vector>

using namespace kivora;
using Operation = MemoryKeychainBackend::Operation;
using kivora::test::DataHome;
using kivora::test::fileModeOf;

namespace {

const QString service = QStringLiteral("com.veltrin.kivora.test");

void writeMarker(const QByteArray &text)
{
    QVERIFY(QDir().mkpath(AppPaths::keychainRoot()));
    QFile marker(AppPaths::keychainRoot() + "/keychain-store");
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.write(text);
}

QByteArray markerText()
{
    QFile marker(AppPaths::keychainRoot() + "/keychain-store");
    // Gives an empty text if the marker can't be opened, so a missing marker fails the comparison
    // with an expected name.
    return marker.open(QIODevice::ReadOnly) ? marker.readAll() : QByteArray();
}

} // namespace

class KeychainTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        // QtTest calls cleanup() after the test function has returned, when its DataHome is
        // already gone, so the shared backend must not go on pointing into the deleted folder.
        Keychain::setSharedBackendForTesting(nullptr);
        AppPaths::configure(false);
    }

    void storeAddsThenReplaces()
    {
        auto memory = std::make_shared<MemoryKeychainBackend>();
        Keychain keychain(memory);
        QCOMPARE(keychain.store(service, "key", "one"), 0);
        // store() tries an update first and adds only when the item is missing, so this second
        // call replaces the value and doesn't run into duplicateItem.
        QCOMPARE(keychain.store(service, "key", "two"), 0);
        QCOMPARE(keychain.load(service, "key").data, QByteArray("two"));
        QCOMPARE(keychain.accounts(service).accounts, QStringList{"key"});
    }

    void storeReportsTheFailingStep()
    {
        auto memory = std::make_shared<MemoryKeychainBackend>();
        Keychain keychain(memory);
        // A locked update must not fall through to an add.
        memory->failNext(Operation::update, KeychainStatus::interactionNotAllowed);
        QCOMPARE(keychain.store(service, "key", "v"), KeychainStatus::interactionNotAllowed);
        // Had the locked update led to an add, the item would now exist.
        QCOMPARE(keychain.load(service, "key").status, KeychainStatus::itemNotFound);
        // Missing item, then the add fails: the add's status is the answer.
        memory->failNext(Operation::add, KeychainStatus::notAvailable);
        // The update finds nothing by itself, so the add is tried and meets the planned failure.
        QCOMPARE(keychain.store(service, "key", "v"), KeychainStatus::notAvailable);
        QCOMPARE(keychain.load(service, "key").status, KeychainStatus::itemNotFound);
    }

    void isolatedRunsUseMemoryAndLeaveNothing()
    {
        AppPaths::configure(true);
        Keychain::setSharedBackendForTesting(nullptr);
        // shared() hands out the base type; the cast tells which store was picked.
        QVERIFY(dynamic_cast<MemoryKeychainBackend *>(Keychain::shared().backend().get()));
        QCOMPARE(Keychain::shared().store(service, "key", "v"), 0);
        QVERIFY(!QFileInfo::exists(AppPaths::keychainRoot() + "/Keychain"));
    }

    // The test runs on a session bus address that leads nowhere (see CMakeLists.txt).
    void withoutKeyringTheFileStoreBesideTheDataRootIsUsed()
    {
        AppPaths::configure(false);
        Keychain::setSharedBackendForTesting(nullptr);
        QVERIFY(dynamic_cast<FileKeychainBackend *>(Keychain::shared().backend().get()));
        // This test has no DataHome, so it works in the run's ordinary root. The random name can't
        // meet an item of an earlier run, for which add() would answer duplicateItem.
        const QString account = "probe-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QCOMPARE(Keychain::shared().add(service, account, "v"), 0);
        QVERIFY(QFileInfo(AppPaths::keychainRoot() + "/Keychain").isDir());
        QCOMPARE(Keychain::shared().remove(service, account), 0);
    }

    void storeChoiceIsRememberedBesideTheDataRoot()
    {
        // A new root holds no marker, so the store is chosen afresh and the choice written down.
        const DataHome home;
        Keychain::setSharedBackendForTesting(nullptr);
        QVERIFY(dynamic_cast<FileKeychainBackend *>(Keychain::shared().backend().get()));
        QCOMPARE(markerText(), QByteArray("file\n"));
        QCOMPARE(fileModeOf(AppPaths::keychainRoot() + "/keychain-store"), 0600u);
    }

    // A later start without a keyring keeps to the keyring chosen before: its items are
    // unreadable now, which is never the same as absent.
    void rememberedKeyringOutOfReachIsUnavailableNeverNotFound()
    {
        const DataHome home;
        writeMarker("secret-service\n");
        // The reset follows the marker, so that the store is picked with it in place.
        Keychain::setSharedBackendForTesting(nullptr);
        const int unavailable = KeychainStatus::notAvailable;
        QCOMPARE(Keychain::shared().load(service, "key").status, unavailable);
        QCOMPARE(Keychain::shared().store(service, "key", "v"), unavailable);
        QCOMPARE(Keychain::shared().accounts(service).status, unavailable);
        // A file store opened as a substitute would split the items over two stores once the
        // keyring is back.
        QVERIFY(!QFileInfo::exists(AppPaths::keychainRoot() + "/Keychain"));
        QCOMPARE(markerText(), QByteArray("secret-service\n"));
    }

    // Earlier versions kept the marker and the file store inside the data folder, which a
    // move to another computer copies and replaces; the first start moves them out.
    void storeOfAnEarlierVersionMovesOutOfTheDataFolder_data()
    {
        QTest::addColumn<QByteArray>("oldMarker");
        QTest::addColumn<bool>("oldFolder");
        QTest::addColumn<bool>("folderMovedAlready");
        QTest::addColumn<int>("status");
        QTest::newRow("file store") << QByteArray("file\n") << true << false << 0;
        // This is the state between the two moves: the folder is at its new place while the marker
        // still lies at the old one.
        QTest::newRow("file store, move interrupted after the folder") << QByteArray("file\n") << false << true << 0;
        // With a keyring only the marker moves; the item can't be read in this run, hence
        // notAvailable.
        QTest::newRow("keyring") << QByteArray("secret-service\n") << false << false
                                 << int(KeychainStatus::notAvailable);
    }

    void storeOfAnEarlierVersionMovesOutOfTheDataFolder()
    {
        QFETCH(QByteArray, oldMarker);
        QFETCH(bool, oldFolder);
        QFETCH(bool, folderMovedAlready);
        QFETCH(int, status);
        const DataHome home;
        const QString oldStore = AppPaths::dataRoot() + "/Keychain";
        QVERIFY(QDir().mkpath(AppPaths::dataRoot()));
        {
            QFile marker(AppPaths::dataRoot() + "/keychain-store");
            QVERIFY(marker.open(QIODevice::WriteOnly));
            // The block closes the file, so the marker is complete on disk before shared() looks
            // for it.
            marker.write(oldMarker);
        }
        if (oldFolder)
            QCOMPARE(FileKeychainBackend(oldStore).add(service, "ledger-hmac", "key"), 0);
        if (folderMovedAlready)
            QCOMPARE(FileKeychainBackend(AppPaths::keychainRoot() + "/Keychain").add(service, "ledger-hmac", "key"), 0);

        Keychain::setSharedBackendForTesting(nullptr);
        const KeychainItemResult item = Keychain::shared().load(service, "ledger-hmac");
        QCOMPARE(item.status, status);
        if (status == 0)
            QCOMPARE(item.data, QByteArray("key"));
        // The marker's text moves unchanged, and nothing may stay in the data folder, or a copy of
        // that folder would carry the store along.
        QCOMPARE(markerText(), oldMarker);
        QVERIFY(!QFileInfo::exists(AppPaths::dataRoot() + "/keychain-store"));
        QVERIFY(!QFileInfo::exists(oldStore));
    }

    void twoFileStoresAreBothKept()
    {
        const DataHome home;
        const QString oldStore = AppPaths::dataRoot() + "/Keychain";
        const QString newStore = AppPaths::keychainRoot() + "/Keychain";
        QVERIFY(QDir().mkpath(AppPaths::dataRoot()));
        {
            QFile marker(AppPaths::dataRoot() + "/keychain-store");
            QVERIFY(marker.open(QIODevice::WriteOnly));
            marker.write("file\n");
        }
        // The same account holds a different value in each store, so either one being overwritten
        // by the other would show.
        QCOMPARE(FileKeychainBackend(oldStore).add(service, "ledger-hmac", "old"), 0);
        QCOMPARE(FileKeychainBackend(newStore).add(service, "ledger-hmac", "new"), 0);

        Keychain::setSharedBackendForTesting(nullptr);
        // Neither store can be preferred without hiding the other's items, so the answer is an
        // error and both are left as they are.
        QCOMPARE(Keychain::shared().load(service, "ledger-hmac").status, int(KeychainStatus::ioError));
        QCOMPARE(FileKeychainBackend(oldStore).load(service, "ledger-hmac").data, QByteArray("old"));
        QCOMPARE(FileKeychainBackend(newStore).load(service, "ledger-hmac").data, QByteArray("new"));
        QVERIFY(QFileInfo::exists(AppPaths::dataRoot() + "/keychain-store"));
    }

    // A marker that arrives in the data folder later (another computer's data, or planted)
    // changes nothing: the remembered store beside the data folder holds.
    void markerInTheDataFolderIsIgnoredOnceMovedOut()
    {
        const DataHome home;
        writeMarker("secret-service\n");
        {
            QVERIFY(QDir().mkpath(AppPaths::dataRoot()));
            QFile planted(AppPaths::dataRoot() + "/keychain-store");
            QVERIFY(planted.open(QIODevice::WriteOnly));
            planted.write("file\n");
        }
        Keychain::setSharedBackendForTesting(nullptr);
        // An empty file store would answer itemNotFound, so notAvailable shows that the remembered
        // keyring is still the choice.
        QCOMPARE(Keychain::shared().load(service, "key").status, int(KeychainStatus::notAvailable));
        QCOMPARE(markerText(), QByteArray("secret-service\n"));
        QVERIFY(!QFileInfo::exists(AppPaths::keychainRoot() + "/Keychain"));
    }

    void unreadableStoreChoiceFailsEveryCall_data()
    {
        QTest::addColumn<bool>("markerIsAFolder");
        QTest::addColumn<int>("status");
        // This marker names a store that isn't known; in the next row it is a folder, which can't
        // be read as a file. The two causes keep different statuses.
        QTest::newRow("unknown store") << false << KeychainStatus::internalComponent;
        QTest::newRow("marker cannot be read") << true << KeychainStatus::ioError;
    }

    void unreadableStoreChoiceFailsEveryCall()
    {
        QFETCH(bool, markerIsAFolder);
        QFETCH(int, status);
        const DataHome home;
        if (markerIsAFolder)
            QVERIFY(QDir().mkpath(AppPaths::keychainRoot() + "/keychain-store"));
        else
            writeMarker("kwallet\n");
        Keychain::setSharedBackendForTesting(nullptr);
        QCOMPARE(Keychain::shared().load(service, "key").status, status);
        QCOMPARE(Keychain::shared().add(service, "key", "v"), status);
        QCOMPARE(Keychain::shared().makeReady(), status);
        // Neither case may fall back to a new file store, which would hide the items of the store
        // that was chosen before.
        QVERIFY(!QFileInfo::exists(AppPaths::keychainRoot() + "/Keychain"));
    }

    void unreachableSessionBusIsUnavailableNeverNotFound()
    {
        // If a keyring did answer, the calls below would reach it, so this is checked first.
        QVERIFY(!SecretServiceKeychainBackend::isAvailable());
        SecretServiceKeychainBackend unreachable;
        const int unavailable = KeychainStatus::notAvailable;
        QCOMPARE(unreachable.load(service, "key").status, unavailable);
        QCOMPARE(unreachable.update(service, "key", "v"), unavailable);
        QCOMPARE(unreachable.add(service, "key", "v"), unavailable);
        // Not even remove() may say itemNotFound, which would read as if the item were gone.
        QCOMPARE(unreachable.remove(service, "key"), unavailable);
        QCOMPARE(unreachable.accounts(service).status, unavailable);
    }

    void installedBackendIsUsedUntilReset()
    {
        auto installed = std::make_shared<MemoryKeychainBackend>();
        Keychain::setSharedBackendForTesting(installed);
        QCOMPARE(Keychain::shared().backend(), std::shared_ptr<KeychainBackend>(installed));
        QCOMPARE(Keychain::shared().add(service, "key", "v"), 0);
        QCOMPARE(installed->load(service, "key").data, QByteArray("v"));
        Keychain::setSharedBackendForTesting(nullptr);
        // The local pointer still holds the old object, so a new backend can't have got the same
        // address by chance.
        QVERIFY(Keychain::shared().backend() != std::shared_ptr<KeychainBackend>(installed));
    }

    void concurrentCallersLoseNothing()
    {
        QTemporaryDir folder;
        Keychain keychain(std::make_shared<FileKeychainBackend>(folder.path()));
        std::vector<std::thread> threads;
        for (int thread = 0; thread < 4; ++thread) {
            // Each thread takes its number by value, as the loop variable changes; keychain is
            // taken by reference and outlives the threads, which are joined below.
            threads.emplace_back([&keychain, thread] {
                for (int i = 0; i < 20; ++i) {
                    const QString account = QStringLiteral("t%1-%2").arg(thread).arg(i);
                    keychain.store(service, account, account.toUtf8());
                    // All threads write this one account, where two that both find it missing
                    // could both try to add it.
                    keychain.store(service, "shared", account.toUtf8());
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        const QStringList accounts = keychain.accounts(service).accounts;
        // 4 threads with 20 accounts each make 80, and the shared one makes 81.
        QCOMPARE(accounts.size(), 81);
        QCOMPARE(accounts.count("shared"), 1);
        for (const QString &account : accounts) {
            // Which thread wrote the shared account last isn't fixed, so its value isn't compared.
            if (account != "shared")
                QCOMPARE(keychain.load(service, account).data, account.toUtf8());
        }
        // Each thread's own accounts appear in the order it added them.
        QStringList firstThread = accounts.filter(QRegularExpression("^t0-"));
        QCOMPARE(firstThread.first(), QString("t0-0"));
        // A plain text sort would put t0-9 last, so ending in t0-19 points to the order of adding.
        QCOMPARE(firstThread.last(), QString("t0-19"));
    }
};

KIVORA_REGISTER_TEST(KeychainTest)
#include "KeychainTest.moc"
