/*
 * Drives DeviceSecret against an in-memory keychain and checks the returned values, the Chinese
 * failure sentences and what is left in the keychain afterwards. A test plants items or queues
 * failures directly on the backend, calls DeviceSecret, then reads the backend again to see
 * whether anything was written. An injected failure answers one call of its operation, so the
 * order in which failures are queued decides which step of a multi-step call meets them. The keys,
 * the chat identity and the list of accounts carried by a migration are all covered this way.
 */
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using Operation = MemoryKeychainBackend::Operation;
using kivora::test::pairingFailureOf;

namespace {

// Direct backend calls use the same service name as DeviceSecret, so planted items are the ones it
// finds.
const QString service = QString::fromLatin1(DeviceSecret::service);
const QString walletAccount = QStringLiteral("ledger-hmac");
const QString videoAccount = QStringLiteral("video-library-v1");
const QString chatAccount = QStringLiteral("family-chat-phone");
// Kept in upper case; tests that need the other spelling call toLower() on it.
const QString someUuid = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
// Appears as -25308 in the expected sentences below.
constexpr int locked = KeychainStatus::interactionNotAllowed;

} // namespace

class DeviceSecretTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // A new backend per test means no item, queued failure or call count carries over. The
        // pointer is kept as well as shared, so a test can act on the keychain behind
        // DeviceSecret's back.
        m_keychain = std::make_shared<MemoryKeychainBackend>();
        Keychain::setSharedBackendForTesting(m_keychain);
    }

    // Takes the test's backend out of the process-wide slot, which would otherwise still hold it
    // when the next test class runs.
    void cleanup() { Keychain::setSharedBackendForTesting(nullptr); }

    void storeReplacesLoadReadsRemoveForgets()
    {
        QCOMPARE(DeviceSecret::load("parent-center-entry-method"), std::nullopt);
        DeviceSecret::store("{\"pin\":true}", "parent-center-entry-method");
        DeviceSecret::store("{\"phone\":true}", "parent-center-entry-method");
        QCOMPARE(DeviceSecret::load("parent-center-entry-method"), QByteArray("{\"phone\":true}"));
        // Two stores under one account leave one item: the second value replaced the first instead
        // of being added beside it.
        QCOMPARE(m_keychain->accounts(service).accounts, QStringList{"parent-center-entry-method"});

        DeviceSecret::remove("parent-center-entry-method");
        QCOMPARE(DeviceSecret::load("parent-center-entry-method"), std::nullopt);
        DeviceSecret::remove("parent-center-entry-method"); // missing is no error
    }

    // Each row names the backend operation that fails, the status it fails with and the sentence
    // that must carry that status.
    void keychainFailuresCarryTheirStatus_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        QTest::newRow("load locked") << int(Operation::load) << locked << "无法读取设备钥匙串（-25308）。";
        // The account does not exist in any row, yet a failing update already stops the store. So
        // store() tries to update first and adds after the update finds nothing, which is why the
        // next row can fail the add.
        QTest::newRow("store locked") << int(Operation::update) << locked << "无法保存到设备钥匙串（-25308）。";
        QTest::newRow("store add fails") << int(Operation::add) << KeychainStatus::notAvailable
                                         << "无法保存到设备钥匙串（-25291）。";
        QTest::newRow("remove locked") << int(Operation::remove) << locked << "无法删除设备钥匙串项目（-25308）。";
        // Real statuses here are negative; 7 shows that the number is printed as it is, with no
        // minus sign built into the sentence.
        QTest::newRow("positive status") << int(Operation::load) << 7 << "无法读取设备钥匙串（7）。";
    }

    void keychainFailuresCarryTheirStatus()
    {
        QFETCH(int, operation);
        QFETCH(int, status);
        QFETCH(QString, expected);
        // Must be queued before the call under test, which uses it up. The load at the end of the
        // test therefore reaches the real, empty store and answers "not found".
        m_keychain->failNext(Operation(operation), status);
        // Captures the message of the failure thrown inside the lambda; later tests compare it
        // with an empty string when no failure is expected.
        const QString failure = pairingFailureOf([&] {
            if (Operation(operation) == Operation::load)
                DeviceSecret::load("some-account");
            else if (Operation(operation) == Operation::remove)
                DeviceSecret::remove("some-account");
            else
                DeviceSecret::store("v", "some-account");
        });
        QCOMPARE(failure, expected);
        QCOMPARE(m_keychain->load(service, "some-account").status, KeychainStatus::itemNotFound);
    }

    void walletKeyIsMadeOnceThenReadWithoutWriting()
    {
        const QByteArray first = DeviceSecret::walletKey();
        QCOMPARE(first.size(), 32);
        // Read from the backend, not through DeviceSecret, to prove that the returned key is the
        // one that was saved.
        QCOMPARE(m_keychain->load(service, walletAccount).data, first);

        // Any write now would fail: the second call must only read.
        m_keychain->failNext(Operation::update, locked);
        m_keychain->failNext(Operation::add, locked);
        QCOMPARE(DeviceSecret::walletKey(), first);
    }

    // A key is 32 bytes, so 31 and 33 sit just either side of the limit. Length 0 is an item that
    // exists but is empty: it must count as damage, not as a missing key that may be created.
    void damagedKeysAreReportedAndLeftAlone_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected");
        for (int length : {0, 31, 33}) {
            QTest::addRow("wallet key of %d bytes", length) << walletAccount << length << "设备账本密钥损坏。";
            QTest::addRow("video key of %d bytes", length) << videoAccount << length << "视频库密钥损坏。";
        }
    }

    void damagedKeysAreReportedAndLeftAlone()
    {
        QFETCH(QString, account);
        QFETCH(int, length);
        QFETCH(QString, expected);
        const QByteArray damaged(length, 'k');
        // A status of 0 means success; the check makes sure the damaged item is really in place
        // before the key is requested.
        QCOMPARE(m_keychain->add(service, account, damaged), 0);
        const QString failure = pairingFailureOf([&] {
            account == walletAccount ? DeviceSecret::walletKey() : DeviceSecret::videoLibraryKey();
        });
        QCOMPARE(failure, expected);
        // The damaged bytes must survive. Writing a new key over them would destroy the evidence
        // and cut off whatever was made with the old key.
        QCOMPARE(m_keychain->load(service, account).data, damaged);
    }

    // A keychain that cannot say whether the key exists is asked once to get ready (the
    // desktop prompts); a key is made only after it answers "not found".
    void keychainNotReadyIsAskedOnceBeforeAKeyIsMade_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("personAllows");
        // Two accounts, two statuses and two answers give eight rows, so both keys are held to the
        // same rule.
        for (const QString &account : {walletAccount, videoAccount}) {
            for (const int status : {locked, KeychainStatus::noDefaultKeychain}) {
                QTest::addRow("%s, %d, allowed", qPrintable(account), status) << account << status << true;
                QTest::addRow("%s, %d, declined", qPrintable(account), status) << account << status << false;
            }
        }
    }

    void keychainNotReadyIsAskedOnceBeforeAKeyIsMade()
    {
        QFETCH(QString, account);
        QFETCH(int, status);
        QFETCH(bool, personAllows);
        // Fails the first load only. Once the keychain has been made ready, the next load reaches
        // the empty store, gets "not found" and lets the key be made.
        m_keychain->failNext(Operation::load, status);
        // The refusal carries the same status as the failed load, so the expected sentence is the
        // same whichever of the two is reported.
        if (!personAllows)
            m_keychain->failNext(Operation::makeReady, status);
        QByteArray key;
        const QString failure = pairingFailureOf([&] {
            key = account == walletAccount ? DeviceSecret::walletKey() : DeviceSecret::videoLibraryKey();
        });
        // Holds for both answers: a refusal is not followed by a second request.
        QCOMPARE(m_keychain->makeReadyCalls(), 1);
        if (personAllows) {
            QCOMPARE(failure, QString());
            QCOMPARE(m_keychain->load(service, account).data, key);
        } else {
            QCOMPARE(failure, QStringLiteral("无法读取设备钥匙串（%1）。").arg(status));
            // After a refusal it is still unknown whether a key exists, so none may have been
            // written.
            QVERIFY(m_keychain->accounts(service).accounts.isEmpty());
        }
    }

    // A status that getting ready is not meant to cure ends the call at once: no request is made,
    // and the unanswered load is not mistaken for a missing key.
    void otherReadFailuresStopKeyCreationWithoutAsking()
    {
        m_keychain->failNext(Operation::load, KeychainStatus::notAvailable);
        QCOMPARE(pairingFailureOf([] { DeviceSecret::walletKey(); }), QString("无法读取设备钥匙串（-25291）。"));
        QCOMPARE(m_keychain->makeReadyCalls(), 0);
        QVERIFY(m_keychain->accounts(service).accounts.isEmpty());
    }

    void walletKeyStoreFailureReturnsNoKey()
    {
        // The load is left alone and finds nothing, so a key is made and the failure strikes when
        // it is saved. The caller gets the failure rather than a key that would be gone on the
        // next read.
        m_keychain->failNext(Operation::add, locked);
        QCOMPARE(pairingFailureOf([] { DeviceSecret::walletKey(); }), QString("无法保存到设备钥匙串（-25308）。"));
        QVERIFY(m_keychain->accounts(service).accounts.isEmpty());
    }

    // The second call has to return the stored key; a newly made one would differ from it.
    void videoKeyIsAddedOnceAndKept()
    {
        const QByteArray key = DeviceSecret::videoLibraryKey();
        QCOMPARE(key.size(), 32);
        QCOMPARE(m_keychain->load(service, videoAccount).data, key);
        QCOMPARE(DeviceSecret::videoLibraryKey(), key);
    }

    // Another writer adds the key between our load and our add.
    void videoKeyAdoptsTheKeyOfAConcurrentCreator()
    {
        const QByteArray theirs(32, 't');
        QCOMPARE(m_keychain->add(service, videoAccount, theirs), 0);
        // Hides the planted key from the first load only. The call then tries to add its own key,
        // meets the duplicate, loads again and has to return the 32 bytes already there.
        m_keychain->failNext(Operation::load, KeychainStatus::itemNotFound);
        QCOMPARE(DeviceSecret::videoLibraryKey(), theirs);
        QCOMPARE(m_keychain->load(service, videoAccount).data, theirs);
    }

    void videoKeyCreationFailures_data()
    {
        // A status of 0 in the next two columns means that no failure is injected for that step.
        // With a planted item the add then fails by itself as a duplicate; the row with nothing
        // planted has to inject that status.
        QTest::addColumn<QByteArray>("stored"); // what a concurrent creator left; empty: nothing
        QTest::addColumn<int>("addStatus");
        QTest::addColumn<int>("secondLoadStatus");
        QTest::addColumn<QString>("expected");
        const QString cannotCreate = "无法创建视频库设备密钥。";
        QTest::newRow("add locked") << QByteArray() << locked << 0 << cannotCreate;
        QTest::newRow("duplicate of another length") << QByteArray(16, 's') << 0 << 0 << cannotCreate;
        QTest::newRow("duplicate, then gone") << QByteArray() << int(KeychainStatus::duplicateItem) << 0
                                              << cannotCreate;
        // The only row where the second load itself fails, so the read sentence with its status is
        // expected instead of the general creation sentence.
        QTest::newRow("duplicate, then load fails") << QByteArray(32, 's') << 0 << locked
                                                    << "无法读取设备钥匙串（-25308）。";
    }

    void videoKeyCreationFailures()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, addStatus);
        QFETCH(int, secondLoadStatus);
        QFETCH(QString, expected);
        if (!stored.isEmpty())
            QCOMPARE(m_keychain->add(service, videoAccount, stored), 0);
        // The first load is told "not found" in each row, which sends the call on to the add even
        // when an item is planted. A second load failure has to be queued after this one, since
        // failures of one operation are used in order.
        m_keychain->failNext(Operation::load, KeychainStatus::itemNotFound);
        if (addStatus != 0)
            m_keychain->failNext(Operation::add, addStatus);
        if (secondLoadStatus != 0)
            m_keychain->failNext(Operation::load, secondLoadStatus);
        QCOMPARE(pairingFailureOf([] { DeviceSecret::videoLibraryKey(); }), expected);
        // Neither a planted item nor an empty keychain may have changed; with nothing planted, the
        // missing item's data compares equal to the empty array.
        QCOMPARE(m_keychain->load(service, videoAccount).data, stored);
    }

    void migrationAccountsKeepOnlyCarriedOnesInKeychainOrder()
    {
        QCOMPARE(DeviceSecret::migrationAccounts(), QStringList());
        // Of these seven, the chat identity, the migration session and the name without a valid
        // UUID are dropped. The four left keep the order in which they were added, and the two
        // spellings of one UUID count as separate accounts.
        const QStringList present{"local-ai-" + someUuid.toLower(), walletAccount, chatAccount,
                                  "migration-session-" + someUuid, "local-ai-not-a-uuid",
                                  "parent-center-entry-method", "local-ai-" + someUuid};
        for (const QString &account : present)
            QCOMPARE(m_keychain->add(service, account, "v"), 0);
        // The account name would be carried, but it belongs to another service and must not show
        // up in the list.
        QCOMPARE(m_keychain->add("com.veltrin.kivora.other", videoAccount, "v"), 0);
        QCOMPARE(DeviceSecret::migrationAccounts(),
                 (QStringList{"local-ai-" + someUuid.toLower(), walletAccount, "parent-center-entry-method",
                              "local-ai-" + someUuid}));
    }

    // A failed listing has to be reported: an empty list would look like a device with nothing to
    // carry over.
    void migrationAccountsReportAnUnreadableKeychain()
    {
        m_keychain->failNext(Operation::list, KeychainStatus::notAvailable);
        QCOMPARE(pairingFailureOf([] { DeviceSecret::migrationAccounts(); }), QString("无法读取 Kivora 钥匙串项目（-25291）。"));
    }

    // Fixed names must match exactly, including case. After "local-ai-" the rest must be a
    // hyphenated UUID in either case, with no braces, spaces or other additions.
    void isMigrationAccount_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("carried");
        QTest::newRow("wallet key") << walletAccount << true;
        QTest::newRow("video key") << videoAccount << true;
        QTest::newRow("entry method") << "parent-center-entry-method" << true;
        QTest::newRow("AI key") << "local-ai-" + someUuid << true;
        QTest::newRow("AI key, lower-case id") << "local-ai-" + someUuid.toLower() << true;
        // QUuid::fromString accepts braces, so parsing alone would not be enough to turn this name
        // away.
        QTest::newRow("AI key, braced id") << "local-ai-{" + someUuid + "}" << false;
        // remove() edits in place, so it works on a copy of the shared constant.
        QTest::newRow("AI key, id without hyphens") << "local-ai-" + QString(someUuid).remove('-') << false;
        QTest::newRow("AI key, id with a trailing space") << "local-ai-" + someUuid + " " << false;
        QTest::newRow("AI key, no id") << "local-ai-" << false;
        QTest::newRow("chat identity") << chatAccount << false;
        QTest::newRow("migration session") << "migration-session-" + someUuid << false;
        QTest::newRow("upper-case wallet name") << "LEDGER-HMAC" << false;
    }

    void isMigrationAccount()
    {
        QFETCH(QString, account);
        QFETCH(bool, carried);
        QCOMPARE(DeviceSecret::isMigrationAccount(account), carried);
    }

    void chatPhoneIDIsMadeOnceAsUpperCaseText()
    {
        const QUuid identity = DeviceSecret::chatPhoneID();
        QVERIFY(!identity.isNull());
        const QByteArray stored = m_keychain->load(service, chatAccount).data;
        QCOMPARE(stored.size(), 36);
        // QUuid::toString gives lower-case digits, hence toUpper(). Without braces the text is 32
        // digits and 4 hyphens, the 36 bytes checked above.
        QCOMPARE(stored, identity.toString(QUuid::WithoutBraces).toUpper().toUtf8());
        QCOMPARE(DeviceSecret::chatPhoneID(), identity);
    }

    // Text is written in upper case, but a lower-case item has to be read as the same identity.
    void chatPhoneIDReadsEitherCase()
    {
        QCOMPARE(m_keychain->add(service, chatAccount, someUuid.toLower().toUtf8()), 0);
        QCOMPARE(DeviceSecret::chatPhoneID(), QUuid::fromString(someUuid));
    }

    void chatPhoneIDRefusesAnythingElse_data()
    {
        QTest::addColumn<QByteArray>("stored");
        // An item that exists but is empty is refused like any other bad text, not treated as
        // missing and filled with a new identity.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("words") << QByteArray("not a uuid");
        QTest::newRow("braces") << ("{" + someUuid + "}").toUtf8();
        QTest::newRow("trailing newline") << (someUuid + "\n").toUtf8();
        // 35 good characters and one bad byte make 36 bytes, the right length, so a length check
        // alone would let it through.
        QTest::newRow("invalid UTF-8") << QByteArray("6F9619FF-8B86-D011-B42D-00C04FC964F\xff");
    }

    void chatPhoneIDRefusesAnythingElse()
    {
        QFETCH(QByteArray, stored);
        QCOMPARE(m_keychain->add(service, chatAccount, stored), 0);
        QCOMPARE(pairingFailureOf([] { DeviceSecret::chatPhoneID(); }), QString("本机消息身份无法读取。"));
        // The unreadable item stays as it was; replacing it would silently give this device
        // another identity.
        QCOMPARE(m_keychain->load(service, chatAccount).data, stored);
    }

    void chatPhoneIDPassesKeychainFailuresOn()
    {
        // Unlike the wallet and video keys, a locked load ends this call. Getting ready and
        // loading again would have found nothing and made an identity instead of failing.
        m_keychain->failNext(Operation::load, locked);
        QCOMPARE(pairingFailureOf([] { DeviceSecret::chatPhoneID(); }), QString("无法读取设备钥匙串（-25308）。"));
        // The earlier failure is used up, so this call's load finds nothing and the failure
        // strikes when the new identity is saved.
        m_keychain->failNext(Operation::add, locked);
        QCOMPARE(pairingFailureOf([] { DeviceSecret::chatPhoneID(); }), QString("无法保存到设备钥匙串（-25308）。"));
        QVERIFY(m_keychain->accounts(service).accounts.isEmpty());
    }

private:
    // The same object that Keychain holds during a test, which is why planted items and queued
    // failures affect DeviceSecret.
    std::shared_ptr<MemoryKeychainBackend> m_keychain;
};

// The class is declared in a .cpp file, so the moc output its Q_OBJECT needs is included right
// here.
KIVORA_REGISTER_TEST(DeviceSecretTest)
#include "DeviceSecretTest.moc"
