#pragma once

#include "KivoraPlatform/Keychain/KeychainBackend.h"

namespace kivora {

/// Items as files in a folder only this user can enter, for sessions without a keyring.
///
/// Layout: `<folder>/service-<name>/item-<name>`, one file (0600) per item holding its
/// bytes, and an `order` file listing the item files in the order they were added.
/// Names are the base64url text of the UTF-8 service or account, so no account text can
/// reach outside its folder. Every file is written to a private temporary file first and
/// then renamed (or, for an add, hard-linked so an existing item is never replaced).
/// The items are protected by file permissions alone, as a keyring-less session offers
/// nothing stronger.
class FileKeychainBackend : public KeychainBackend {
public:
    explicit FileKeychainBackend(const QString &folder);

    KeychainItemResult load(const QString &service, const QString &account) override;
    int update(const QString &service, const QString &account, const QByteArray &data) override;
    int add(const QString &service, const QString &account, const QByteArray &data) override;
    int remove(const QString &service, const QString &account) override;
    KeychainAccountsResult accounts(const QString &service) override;

private:
    int ensureServiceFolder(const QString &service) const;

    QString m_folder;
};

} // namespace kivora
