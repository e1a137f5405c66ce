#pragma once

#include "KivoraPlatform/Keychain/KeychainStatus.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kivora {

struct KeychainItemResult {
    int status = KeychainStatus::success;
    QByteArray data; ///< the item's bytes when `status` is success
};

struct KeychainAccountsResult {
    int status = KeychainStatus::success;
    QStringList accounts; ///< in the order the items were first added
};

/// One place where generic-password items live, addressed by service and account.
///
/// Every operation answers with a status from `KeychainStatus`; a locked or unreachable
/// store answers with its own status and never with `itemNotFound`. Backends need not be
/// thread-safe: `Keychain` serialises every call.
class KeychainBackend {
public:
    virtual ~KeychainBackend() = default;

    virtual KeychainItemResult load(const QString &service, const QString &account) = 0;
    /// Replaces the bytes of an existing item; `itemNotFound` when there is none.
    virtual int update(const QString &service, const QString &account, const QByteArray &data) = 0;
    /// Creates a new item; `duplicateItem` when one exists already.
    virtual int add(const QString &service, const QString &account, const QByteArray &data) = 0;
    /// Deletes an item; `itemNotFound` when there is none.
    virtual int remove(const QString &service, const QString &account) = 0;
    /// The accounts of a service; an empty list with success when it has none.
    virtual KeychainAccountsResult accounts(const QString &service) = 0;

    /// Makes a store that answered `noDefaultKeychain` or `interactionNotAllowed` ready for
    /// items where the person can allow it: the desktop keyring creates or unlocks its
    /// default collection behind its own prompt, which may block until it is answered. The
    /// status that remains (success once items can be read). Stores that never need a
    /// person answer success.
    virtual int makeReady() { return KeychainStatus::success; }
};

} // namespace kivora
