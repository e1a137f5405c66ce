#pragma once

#include "KivoraPlatform/Keychain/KeychainBackend.h"

#include <memory>
#include <mutex>

namespace kivora {

/// Generic-password items by service and account, with Keychain Services' statuses.
///
/// All operations are synchronous and may be called from any thread; one mutex
/// serialises them. `shared()` picks its backend on first use: in memory under the
/// isolated launch argument, else the store this user's items were first kept in
/// (`KeychainStoreChoice`: the desktop's Secret Service when the session had one, else a
/// private file store under the data root), even when that store cannot be reached now.
class Keychain {
public:
    explicit Keychain(std::shared_ptr<KeychainBackend> backend);

    static Keychain &shared();

    /// Makes `shared()` use `backend`; with nullptr it picks its backend again on next use.
    static void setSharedBackendForTesting(std::shared_ptr<KeychainBackend> backend);

    /// The backend `shared()` picks for the current session and launch mode.
    static std::shared_ptr<KeychainBackend> makeDefaultBackend();

    std::shared_ptr<KeychainBackend> backend();

    KeychainItemResult load(const QString &service, const QString &account);
    int update(const QString &service, const QString &account, const QByteArray &data);
    int add(const QString &service, const QString &account, const QByteArray &data);
    /// Update, else add when the item is missing.
    int store(const QString &service, const QString &account, const QByteArray &data);
    int remove(const QString &service, const QString &account);
    KeychainAccountsResult accounts(const QString &service);
    /// See `KeychainBackend::makeReady`; may wait for the person to answer a prompt.
    int makeReady();

private:
    KeychainBackend &backendLocked();

    std::mutex m_mutex;
    std::shared_ptr<KeychainBackend> m_backend; ///< null until the shared keychain picks one
};

} // namespace kivora
