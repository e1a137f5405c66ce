/*
 * Answers each operation with the status given at construction and touches no storage. load() and
 * accounts() pair it with an empty value, so callers must look at the status to tell this from an
 * empty item or list.
 */
#include "KivoraPlatform/Keychain/FailingKeychainBackend.h"

namespace kivora {

FailingKeychainBackend::FailingKeychainBackend(int status)
    : m_status(status)
{
}

KeychainItemResult FailingKeychainBackend::load(const QString &, const QString &)
{
    return {m_status, {}};
}

int FailingKeychainBackend::update(const QString &, const QString &, const QByteArray &)
{
    return m_status;
}

int FailingKeychainBackend::add(const QString &, const QString &, const QByteArray &)
{
    return m_status;
}

int FailingKeychainBackend::remove(const QString &, const QString &)
{
    return m_status;
}

KeychainAccountsResult FailingKeychainBackend::accounts(const QString &)
{
    return {m_status, {}};
}

int FailingKeychainBackend::makeReady()
{
    return m_status;
}

} // namespace kivora
