#pragma once

#include "KivoraPlatform/Keychain/KeychainBackend.h"

#include <memory>
#include <mutex>

namespace kivora {

/// Items in the desktop's keyring, reached over D-Bus through libsecret.
///
/// Items go to the keyring's default collection under the schema
/// "com.veltrin.kivora.Keychain" with the attributes "service" and "account", plus "added"
/// (microseconds since 1970 at creation) that keeps the accounts in the order they were
/// added, which the keyring itself does not remember.
///
/// A backend opens one session with the keyring and keeps it for its later operations,
/// opening it anew once the keyring restarted; every operation reads the default
/// collection and its lock state afresh. Operations on one backend are serialised.
/// A locked collection answers `interactionNotAllowed` for every item operation, an
/// unreachable keyring (no session bus address, no keyring on the bus) `notAvailable`, a
/// keyring without a default collection `noDefaultKeychain`. Only `makeReady` prompts: it
/// asks the keyring to create or unlock its default collection.
class SecretServiceKeychainBackend : public KeychainBackend {
public:
    static constexpr const char *defaultBusName = "org.freedesktop.secrets";

    /// The kept session with the keyring (inside the implementation).
    struct Connection;

    SecretServiceKeychainBackend();
    ~SecretServiceKeychainBackend() override;

    /// The keyring's bus name: $SECRET_SERVICE_BUS_NAME when set (libsecret follows it
    /// too), else `defaultBusName`.
    static QString busName();
    /// True when the session bus can be reached and `busName()` is owned or can be started
    /// on demand.
    static bool isAvailable();
    static bool isAvailable(const QString &busName);

    KeychainItemResult load(const QString &service, const QString &account) override;
    int update(const QString &service, const QString &account, const QByteArray &data) override;
    int add(const QString &service, const QString &account, const QByteArray &data) override;
    int remove(const QString &service, const QString &account) override;
    KeychainAccountsResult accounts(const QString &service) override;
    /// Creates the default collection when there is none, or unlocks it, each behind the
    /// keyring's own prompt; blocks until the prompt is answered.
    int makeReady() override;

private:
    std::mutex m_mutex;
    std::unique_ptr<Connection> m_connection;
};

} // namespace kivora
