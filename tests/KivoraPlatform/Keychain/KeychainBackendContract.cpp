/*
 * Holds the test bodies that a backend's test class inherits: the life of an item, exact bytes and
 * names, the order of listing and the separation of services. init() asks the derived class for a
 * backend and makes up a random service name, the tests reach both through backend() and
 * service(), and cleanup() removes what is left under that name. The tests look at the state after
 * a refused call as well as at its status, so a failure that still changes something is caught.
 */
#include "tests/KivoraPlatform/Keychain/KeychainBackendContract.h"

#include <QTest>

namespace kivora::test {

namespace {

constexpr int ok = KeychainStatus::success;
constexpr int notFound = KeychainStatus::itemNotFound;

} // namespace

void KeychainBackendContract::init()
{
    m_backend = makeBackend();
    m_service = QStringLiteral("com.veltrin.kivora.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void KeychainBackendContract::cleanup()
{
    // Without a backend there is nothing to clean, and the loop below would dereference null.
    if (!m_backend)
        return;
    // A lasting store keeps its items after the backend object is gone, so they are removed one by
    // one.
    for (const QString &account : m_backend->accounts(m_service).accounts)
        m_backend->remove(m_service, account);
    m_backend.reset();
}

void KeychainBackendContract::missingItemIsNotFoundEverywhere()
{
    QCOMPARE(backend().load(service(), "absent").status, notFound);
    QCOMPARE(backend().update(service(), "absent", "x"), notFound);
    QCOMPARE(backend().remove(service(), "absent"), notFound);
    // A service without items gives success and an empty list, not itemNotFound.
    const KeychainAccountsResult listed = backend().accounts(service());
    QCOMPARE(listed.status, ok);
    QVERIFY(listed.accounts.isEmpty());
    // A failed update must not have created the item.
    QCOMPARE(backend().load(service(), "absent").status, notFound);
}

void KeychainBackendContract::addLoadUpdateRemove()
{
    QCOMPARE(backend().add(service(), "key", "first"), ok);
    QCOMPARE(backend().load(service(), "key").data, QByteArray("first"));

    QCOMPARE(backend().add(service(), "key", "second"), KeychainStatus::duplicateItem);
    QCOMPARE(backend().load(service(), "key").data, QByteArray("first"));

    QCOMPARE(backend().update(service(), "key", "third"), ok);
    const KeychainItemResult loaded = backend().load(service(), "key");
    QCOMPARE(loaded.status, ok);
    QCOMPARE(loaded.data, QByteArray("third"));
    QCOMPARE(backend().accounts(service()).accounts, QStringList{"key"});

    QCOMPARE(backend().remove(service(), "key"), ok);
    QCOMPARE(backend().load(service(), "key").status, notFound);
    QCOMPARE(backend().remove(service(), "key"), notFound);
    QVERIFY(backend().accounts(service()).accounts.isEmpty());
}

void KeychainBackendContract::valuesKeepEveryByte_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("empty") << QByteArray();
    // The length is given because the constructor would otherwise stop at the first zero byte and
    // yield nothing.
    QTest::newRow("zero bytes and high bytes") << QByteArray("\0\x01\xff\xfe\0", 5);
    QTest::newRow("32-byte key") << QByteArray::fromHex("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    QTest::newRow("UTF-8 text with newline") << QString("钥匙\n串").toUtf8();
}

void KeychainBackendContract::valuesKeepEveryByte()
{
    QFETCH(QByteArray, value);
    QCOMPARE(backend().add(service(), "value", value), ok);
    KeychainItemResult loaded = backend().load(service(), "value");
    // The status matters in the empty row, where the data alone could not tell a stored empty
    // value from nothing found.
    QCOMPARE(loaded.status, ok);
    QCOMPARE(loaded.data, value);

    // Doubling also changes the length where there is one: 5 bytes become 10, and the empty value
    // stays empty.
    QCOMPARE(backend().update(service(), "value", value + value), ok);
    loaded = backend().load(service(), "value");
    QCOMPARE(loaded.data, value + value);
}

void KeychainBackendContract::accountNamesKeepEveryCharacter_data()
{
    QTest::addColumn<QString>("account");
    QTest::newRow("parent folders") << QString("../../x");
    QTest::newRow("absolute path") << QString("/etc/passwd");
    QTest::newRow("dot") << QString(".");
    QTest::newRow("empty") << QString();
    QTest::newRow("Chinese and spaces") << QString("家长 中心");
    QTest::newRow("newline") << QString("a\nb");
    QTest::newRow("uuid suffix") << QString("local-ai-6F9619FF-8B86-D011-B42D-00C04FC964FF");
}

void KeychainBackendContract::accountNamesKeepEveryCharacter()
{
    QFETCH(QString, account);
    QCOMPARE(backend().add(service(), account, "secret"), ok);
    // The neighbour shows that an odd name neither hides nor removes another item: both are listed
    // in the order of adding, and it outlives the removal.
    QCOMPARE(backend().add(service(), "neighbour", "other"), ok);
    QCOMPARE(backend().load(service(), account).data, QByteArray("secret"));
    QCOMPARE(backend().accounts(service()).accounts, (QStringList{account, "neighbour"}));
    QCOMPARE(backend().remove(service(), account), ok);
    QCOMPARE(backend().load(service(), "neighbour").data, QByteArray("other"));
}

void KeychainBackendContract::accountsKeepTheOrderOfFirstAdding()
{
    for (const char *account : {"zeta", "alpha", "mid", "beta"})
        QCOMPARE(backend().add(service(), account, account), ok);
    // An update keeps the item's place in the list, so zeta stays first.
    QCOMPARE(backend().update(service(), "zeta", "changed"), ok);
    QCOMPARE(backend().accounts(service()).accounts, (QStringList{"zeta", "alpha", "mid", "beta"}));

    // Removing and adding again makes the item the newest.
    QCOMPARE(backend().remove(service(), "alpha"), ok);
    QCOMPARE(backend().add(service(), "alpha", "again"), ok);
    QCOMPARE(backend().accounts(service()).accounts, (QStringList{"zeta", "mid", "beta", "alpha"}));
}

void KeychainBackendContract::servicesAreSeparate()
{
    // One name is the beginning of the other, so a backend that matched services by prefix would
    // mix them up.
    const QString other = service() + QStringLiteral(".other");
    QCOMPARE(backend().add(service(), "shared-name", "mine"), ok);
    QCOMPARE(backend().load(other, "shared-name").status, notFound);
    QCOMPARE(backend().add(other, "shared-name", "theirs"), ok);
    QCOMPARE(backend().accounts(other).accounts, QStringList{"shared-name"});

    // cleanup() goes through m_service alone, so the item of the other service is removed here.
    QCOMPARE(backend().remove(other, "shared-name"), ok);
    QCOMPARE(backend().load(service(), "shared-name").data, QByteArray("mine"));
}

} // namespace kivora::test
