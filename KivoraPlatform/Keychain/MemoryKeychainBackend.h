#pragma once

#include "KivoraPlatform/Keychain/KeychainBackend.h"

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace kivora {

/// Items kept in this process only: the keychain of isolated runs and of tests.
///
/// Tests can make the next calls of an operation answer with a chosen status (a locked
/// store, say) without touching the items; such injected answers are used up in the
/// order they were given.
class MemoryKeychainBackend : public KeychainBackend {
public:
    enum class Operation { load, update, add, remove, list, makeReady };

    KeychainItemResult load(const QString &service, const QString &account) override;
    int update(const QString &service, const QString &account, const QByteArray &data) override;
    int add(const QString &service, const QString &account, const QByteArray &data) override;
    int remove(const QString &service, const QString &account) override;
    KeychainAccountsResult accounts(const QString &service) override;
    /// Success unless a failure was injected; counts its calls.
    int makeReady() override;
    int makeReadyCalls() const { return m_makeReadyCalls; }

    /// The next call of `operation` answers `status` and changes nothing.
    void failNext(Operation operation, int status);
    /// Forgets the injected answers that were not used up.
    void clearFailures();

private:
    struct Item {
        QString service;
        QString account;
        QByteArray data;
    };

    std::optional<int> takeFailure(Operation operation);
    std::vector<Item>::iterator find(const QString &service, const QString &account);

    std::mutex m_mutex;
    std::vector<Item> m_items; ///< in the order they were added
    std::map<Operation, std::deque<int>> m_failures;
    int m_makeReadyCalls = 0;
};

} // namespace kivora
