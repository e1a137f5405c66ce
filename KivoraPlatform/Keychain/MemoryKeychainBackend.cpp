/*
 * Items sit in a vector that is searched linearly. Each operation takes the mutex and consumes a
 * queued failure before it looks at the items, which is why an injected answer changes none of
 * them. Since add refuses a pair that is already present, a search has at most one match.
 */
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"

#include <algorithm>

namespace kivora {

// The caller holds m_mutex. With -25308 and then -25291 queued for load, the first load answers
// -25308, the second -25291, and the third reads the items.
std::optional<int> MemoryKeychainBackend::takeFailure(Operation operation)
{
    std::deque<int> &pending = m_failures[operation];
    if (pending.empty())
        return std::nullopt;
    const int status = pending.front();
    pending.pop_front();
    return status;
}

// The iterator holds only until the vector is next changed, so callers use it under the same lock.
std::vector<MemoryKeychainBackend::Item>::iterator MemoryKeychainBackend::find(const QString &service,
                                                                                 const QString &account)
{
    return std::find_if(m_items.begin(), m_items.end(), [&](const Item &item) {
        return item.service == service && item.account == account;
    });
}

KeychainItemResult MemoryKeychainBackend::load(const QString &service, const QString &account)
{
    std::lock_guard lock(m_mutex);
    if (const auto failure = takeFailure(Operation::load))
        return {*failure, {}};
    const auto item = find(service, account);
    if (item == m_items.end())
        return {KeychainStatus::itemNotFound, {}};
    return {KeychainStatus::success, item->data};
}

int MemoryKeychainBackend::update(const QString &service, const QString &account, const QByteArray &data)
{
    std::lock_guard lock(m_mutex);
    if (const auto failure = takeFailure(Operation::update))
        return *failure;
    const auto item = find(service, account);
    if (item == m_items.end())
        return KeychainStatus::itemNotFound;
    // Replacing the bytes in place keeps the item's position, and with it the order accounts()
    // reports.
    item->data = data;
    return KeychainStatus::success;
}

int MemoryKeychainBackend::add(const QString &service, const QString &account, const QByteArray &data)
{
    std::lock_guard lock(m_mutex);
    if (const auto failure = takeFailure(Operation::add))
        return *failure;
    if (find(service, account) != m_items.end())
        return KeychainStatus::duplicateItem;
    // An item removed and added again goes to the end.
    m_items.push_back({service, account, data});
    return KeychainStatus::success;
}

int MemoryKeychainBackend::remove(const QString &service, const QString &account)
{
    std::lock_guard lock(m_mutex);
    if (const auto failure = takeFailure(Operation::remove))
        return *failure;
    const auto item = find(service, account);
    if (item == m_items.end())
        return KeychainStatus::itemNotFound;
    m_items.erase(item);
    return KeychainStatus::success;
}

int MemoryKeychainBackend::makeReady()
{
    std::lock_guard lock(m_mutex);
    // Counted before the failure is taken, so failed calls count too.
    ++m_makeReadyCalls;
    return takeFailure(Operation::makeReady).value_or(KeychainStatus::success);
}

KeychainAccountsResult MemoryKeychainBackend::accounts(const QString &service)
{
    std::lock_guard lock(m_mutex);
    if (const auto failure = takeFailure(Operation::list))
        return {*failure, {}};
    KeychainAccountsResult result;
    // A service without items gives an empty list with success.
    for (const Item &item : m_items) {
        if (item.service == service)
            result.accounts.append(item.account);
    }
    return result;
}

void MemoryKeychainBackend::failNext(Operation operation, int status)
{
    std::lock_guard lock(m_mutex);
    // A queued 0 is used up as well: load then answers success with empty data.
    m_failures[operation].push_back(status);
}

void MemoryKeychainBackend::clearFailures()
{
    std::lock_guard lock(m_mutex);
    // The items and the makeReady count stay as they are.
    m_failures.clear();
}

} // namespace kivora
