/*
 * Checks the in-memory keychain in two ways: the inherited contract reaches it through
 * makeBackend, and the two slots here drive its failure injection. Both slots work through
 * m_memory, which makeBackend fills, so a backend has to be made before either slot runs. Failures
 * are queued with failNext, and a matching call answers with the queued status instead of doing
 * its work.
 */
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "tests/KivoraPlatform/Keychain/KeychainBackendContract.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using Operation = MemoryKeychainBackend::Operation;

class MemoryKeychainBackendTest : public test::KeychainBackendContract {
    Q_OBJECT

protected:
    std::shared_ptr<KeychainBackend> makeBackend() override
    {
        // The base class gets only a KeychainBackend pointer, while failNext and clearFailures
        // need the concrete type, so the same object is also kept here.
        m_memory = std::make_shared<MemoryKeychainBackend>();
        return m_memory;
    }

private slots:
    void injectedFailuresAnswerOnceEachAndChangeNothing()
    {
        QCOMPARE(m_memory->add(service(), "key", "kept"), 0);
        m_memory->failNext(Operation::load, KeychainStatus::interactionNotAllowed);
        m_memory->failNext(Operation::update, KeychainStatus::interactionNotAllowed);
        m_memory->failNext(Operation::add, KeychainStatus::notAvailable);
        m_memory->failNext(Operation::remove, KeychainStatus::interactionNotAllowed);
        m_memory->failNext(Operation::list, KeychainStatus::notAvailable);

        QCOMPARE(m_memory->load(service(), "key").status, KeychainStatus::interactionNotAllowed);
        QCOMPARE(m_memory->update(service(), "key", "lost"), KeychainStatus::interactionNotAllowed);
        QCOMPARE(m_memory->add(service(), "new", "lost"), KeychainStatus::notAvailable);
        QCOMPARE(m_memory->remove(service(), "key"), KeychainStatus::interactionNotAllowed);
        // accounts() is the call that takes the failure queued under Operation::list.
        QCOMPARE(m_memory->accounts(service()).status, KeychainStatus::notAvailable);

        // The second load succeeds because its one failure is used up. "kept" shows that the
        // failed update and remove left the item alone.
        QCOMPARE(m_memory->load(service(), "key").data, QByteArray("kept"));
        QCOMPARE(m_memory->accounts(service()).accounts, QStringList{"key"});
    }

    void injectedFailuresQueueInOrderAndCanBeCleared()
    {
        m_memory->failNext(Operation::load, -1);
        m_memory->failNext(Operation::load, KeychainStatus::itemNotFound);
        m_memory->failNext(Operation::load, -3);
        // The three queued load failures do not touch add, since failures are held by operation.
        QCOMPARE(m_memory->add(service(), "key", "v"), 0);
        QCOMPARE(m_memory->load(service(), "key").status, -1);
        QCOMPARE(m_memory->load(service(), "key").status, KeychainStatus::itemNotFound);
        // The -3 is still queued at this point. Clearing drops it, so the next load answers 0.
        m_memory->clearFailures();
        QCOMPARE(m_memory->load(service(), "key").status, 0);
    }

private:
    std::shared_ptr<MemoryKeychainBackend> m_memory;
};

KIVORA_REGISTER_TEST(MemoryKeychainBackendTest)
#include "MemoryKeychainBackendTest.moc"
