#pragma once

#include "KivoraPlatform/Keychain/KeychainBackend.h"

namespace kivora {

/// A store that cannot be used at all: every operation answers the one status it was made
/// with. Stands in when the store holding this user's items cannot even be named (its
/// remembered choice is unreadable), so no caller mistakes that for a store without items.
class FailingKeychainBackend : public KeychainBackend {
public:
    explicit FailingKeychainBackend(int status);

    int status() const { return m_status; }

    KeychainItemResult load(const QString &service, const QString &account) override;
    int update(const QString &service, const QString &account, const QByteArray &data) override;
    int add(const QString &service, const QString &account, const QByteArray &data) override;
    int remove(const QString &service, const QString &account) override;
    KeychainAccountsResult accounts(const QString &service) override;
    int makeReady() override;

private:
    int m_status;
};

} // namespace kivora
