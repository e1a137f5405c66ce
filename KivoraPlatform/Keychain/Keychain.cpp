/*
 * Every item operation runs the same way: it takes the mutex, has backendLocked() supply the
 * backend, and passes back the status that backend answers. The backend is created by the first
 * call that needs it and then kept, so later calls reach the same store.
 */
#include "KivoraPlatform/Keychain/Keychain.h"

#include "KivoraPlatform/Keychain/FailingKeychainBackend.h"
#include "KivoraPlatform/Keychain/FileKeychainBackend.h"
#include "KivoraPlatform/Keychain/KeychainStoreChoice.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "KivoraPlatform/Keychain/SecretServiceKeychainBackend.h"
#include "KivoraPlatform/Paths/AppPaths.h"

namespace kivora {

Keychain::Keychain(std::shared_ptr<KeychainBackend> backend)
    : m_backend(std::move(backend))
{
}

Keychain &Keychain::shared()
{
    // A null backend postpones the choice of store to the first operation, and the language runs
    // this initialisation once even when threads race here.
    static Keychain keychain(nullptr);
    return keychain;
}

void Keychain::setSharedBackendForTesting(std::shared_ptr<KeychainBackend> backend)
{
    Keychain &keychain = shared();
    std::lock_guard lock(keychain.m_mutex);
    keychain.m_backend = std::move(backend);
}

std::shared_ptr<KeychainBackend> Keychain::makeDefaultBackend()
{
    // An isolated run reads no real items and leaves nothing behind.
    if (AppPaths::isIsolated())
        return std::make_shared<MemoryKeychainBackend>();
    const KeychainStoreChoice choice(AppPaths::dataRoot(), AppPaths::keychainRoot());
    // The keyring's record of the choice is read by the backend that then holds the items:
    // one session with the keyring serves both.
    auto keyring = std::make_shared<SecretServiceKeychainBackend>();
    const KeychainStoreChoice::Outcome outcome = choice.resolve(*keyring);
    // The failing backend is kept like any other, so the choice is not resolved again until the
    // backend is replaced.
    if (outcome.status != KeychainStatus::success)
        return std::make_shared<FailingKeychainBackend>(outcome.status);
    if (outcome.store == KeychainStoreChoice::Store::secretService)
        return keyring;
    return std::make_shared<FileKeychainBackend>(choice.fileStoreFolder());
}

std::shared_ptr<KeychainBackend> Keychain::backend()
{
    // The returned pointer outlives a later replacement, but calls made through it bypass this
    // mutex.
    std::lock_guard lock(m_mutex);
    backendLocked();
    return m_backend;
}

// The caller must hold m_mutex, which is not recursive, and may use the reference only while
// holding it.
KeychainBackend &Keychain::backendLocked()
{
    if (!m_backend)
        m_backend = makeDefaultBackend();
    return *m_backend;
}

KeychainItemResult Keychain::load(const QString &service, const QString &account)
{
    std::lock_guard lock(m_mutex);
    return backendLocked().load(service, account);
}

int Keychain::update(const QString &service, const QString &account, const QByteArray &data)
{
    std::lock_guard lock(m_mutex);
    return backendLocked().update(service, account, data);
}

int Keychain::add(const QString &service, const QString &account, const QByteArray &data)
{
    std::lock_guard lock(m_mutex);
    return backendLocked().add(service, account, data);
}

int Keychain::store(const QString &service, const QString &account, const QByteArray &data)
{
    std::lock_guard lock(m_mutex);
    KeychainBackend &backend = backendLocked();
    // One lock spans both steps, so no other thread using this object can add the item in between.
    // A locked store's -25308 is returned as it is; only -25300 leads to add.
    const int status = backend.update(service, account, data);
    if (status != KeychainStatus::itemNotFound)
        return status;
    return backend.add(service, account, data);
}

int Keychain::remove(const QString &service, const QString &account)
{
    std::lock_guard lock(m_mutex);
    return backendLocked().remove(service, account);
}

KeychainAccountsResult Keychain::accounts(const QString &service)
{
    std::lock_guard lock(m_mutex);
    return backendLocked().accounts(service);
}

int Keychain::makeReady()
{
    // The lock is held while a prompt is open, so other operations wait for its answer.
    std::lock_guard lock(m_mutex);
    return backendLocked().makeReady();
}

} // namespace kivora
