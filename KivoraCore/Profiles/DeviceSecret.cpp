#include "KivoraCore/Profiles/DeviceSecret.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Keychain/Keychain.h"

#include <QFileInfo>

namespace kivora::DeviceSecret {

namespace {

QString serviceName()
{
    return QString::fromLatin1(service);
}

// "…（-25308）。": the status as a signed decimal in full-width parentheses.
[[noreturn]] void failWithStatus(const QString &sentenceStart, int status)
{
    throw PairingFailure(sentenceStart + QStringLiteral("（") + QString::number(status) + QStringLiteral("）。"));
}

// Only the 36-character hyphenated form, hexadecimal digits in either case, no braces.
bool isAccountUuidText(QStringView text)
{
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        const QChar c = text[i];
        const bool hexDigit = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (hyphenPlace ? c != u'-' : !hexDigit)
            return false;
    }
    return true;
}

QString canonicalText(const QUuid &uuid)
{
    return uuidText(uuid);
}

// The item's bytes, nothing for a missing item, the read sentence for any other status.
std::optional<QByteArray> dataOf(const KeychainItemResult &result)
{
    if (result.status == KeychainStatus::itemNotFound)
        return std::nullopt;
    if (result.status != KeychainStatus::success)
        failWithStatus(QStringLiteral("无法读取设备钥匙串"), result.status);
    return result.data;
}

// A keyring without a default collection, or a locked one, cannot tell whether a key
// exists. Before a key is made it is asked once to get ready, behind the desktop's own
// prompt; when the person declines, the read fails as before and no key is made.
std::optional<QByteArray> loadMakingKeychainReady(const QString &account)
{
    Keychain &keychain = Keychain::shared();
    KeychainItemResult result = keychain.load(serviceName(), account);
    const bool notReady = result.status == KeychainStatus::noDefaultKeychain
        || result.status == KeychainStatus::interactionNotAllowed;
    if (notReady && keychain.makeReady() == KeychainStatus::success)
        result = keychain.load(serviceName(), account);
    return dataOf(result);
}

// A stored key of the wrong length is reported, never replaced: what it protected must
// stay readable once the item is repaired.
std::optional<QByteArray> storedKey(const QString &account, const QString &damaged)
{
    std::optional<QByteArray> stored = loadMakingKeychainReady(account);
    if (stored && stored->size() != keyLength)
        throw PairingFailure(damaged);
    return stored;
}

QByteArray newKey()
{
    try {
        return Crypto::randomBytes(keyLength);
    } catch (const Crypto::CryptoError &) {
        return {};
    }
}

/// One account per database file, of a fixed length whatever the path.
QString ledgerRecordAccount(const QString &databasePath)
{
    const QByteArray path = QFileInfo(databasePath).absoluteFilePath().toUtf8();
    return QLatin1String(Account::ledgerRecordPrefix) + QString::fromLatin1(Crypto::sha256(path).toHex());
}

} // namespace

std::optional<QByteArray> load(const QString &account)
{
    return dataOf(Keychain::shared().load(serviceName(), account));
}

void store(const QByteArray &value, const QString &account)
{
    const int status = Keychain::shared().store(serviceName(), account, value);
    if (status != KeychainStatus::success)
        failWithStatus(QStringLiteral("无法保存到设备钥匙串"), status);
}

void remove(const QString &account)
{
    const int status = Keychain::shared().remove(serviceName(), account);
    if (status != KeychainStatus::success && status != KeychainStatus::itemNotFound)
        failWithStatus(QStringLiteral("无法删除设备钥匙串项目"), status);
}

QByteArray walletKey()
{
    const QString account = QString::fromLatin1(Account::walletKey);
    if (const std::optional<QByteArray> stored = storedKey(account, QStringLiteral("设备账本密钥损坏。")))
        return *stored;
    const QByteArray key = newKey();
    if (key.isEmpty())
        throw PairingFailure(QStringLiteral("无法创建设备账本密钥。"));
    store(key, account);
    return key;
}

QByteArray aiLimitsKey()
{
    // A key of its own purpose: a signature of the AI store can never stand for a ledger row.
    return Crypto::hmacSha256(walletKey(), QByteArrayLiteral("kivora.assistant-limits"));
}

QByteArray backupSigningKey()
{
    return Crypto::hmacSha256(walletKey(), QByteArrayLiteral("kivora.backup-signing"));
}

QByteArray videoLibraryKey()
{
    const QString account = QString::fromLatin1(Account::videoLibraryKey);
    const QString cannotCreate = QStringLiteral("无法创建视频库设备密钥。");
    if (const std::optional<QByteArray> stored = storedKey(account, QStringLiteral("视频库密钥损坏。")))
        return *stored;
    const QByteArray key = newKey();
    if (key.isEmpty())
        throw PairingFailure(cannotCreate);
    // Add only: when another writer got there first, its key is the one in use.
    const int status = Keychain::shared().add(serviceName(), account, key);
    if (status == KeychainStatus::success)
        return key;
    if (status != KeychainStatus::duplicateItem)
        throw PairingFailure(cannotCreate);
    const std::optional<QByteArray> winner = load(account);
    if (!winner || winner->size() != keyLength)
        throw PairingFailure(cannotCreate);
    return *winner;
}

std::optional<ParentSwitch::SigningKey> parentSwitchKey()
{
    const QString account = QString::fromLatin1(Account::parentSwitchKey);
    try {
        if (const std::optional<QByteArray> stored = storedKey(account, QStringLiteral("家长开关密钥损坏。")))
            return ParentSwitch::SigningKey{*stored, false};
    } catch (const PairingFailure &) {
        return std::nullopt;
    }
    const QByteArray key = newKey();
    if (key.isEmpty())
        return std::nullopt;
    // Add only: when another writer got there first, its key is the one in use.
    const int status = Keychain::shared().add(serviceName(), account, key);
    if (status == KeychainStatus::success)
        return ParentSwitch::SigningKey{key, true};
    const std::optional<QByteArray> winner = status == KeychainStatus::duplicateItem
        ? Keychain::shared().load(serviceName(), account).data
        : std::optional<QByteArray>();
    if (!winner || winner->size() != keyLength)
        return std::nullopt;
    return ParentSwitch::SigningKey{*winner, false};
}

bool isLedgerRecorded(const QString &databasePath)
{
    return load(ledgerRecordAccount(databasePath)).has_value();
}

void recordLedger(const QString &databasePath)
{
    const int status = Keychain::shared().add(serviceName(), ledgerRecordAccount(databasePath), QByteArrayLiteral("signed"));
    if (status != KeychainStatus::success && status != KeychainStatus::duplicateItem)
        failWithStatus(QStringLiteral("无法保存到设备钥匙串"), status);
}

bool isMigrationAccount(const QString &account)
{
    if (account == QLatin1String(Account::videoLibraryKey) || account == QLatin1String(Account::walletKey)
        || account == QLatin1String(Account::parentCenterEntryMethod))
        return true;
    const QLatin1String prefix(Account::localAIPrefix);
    return account.startsWith(prefix) && isAccountUuidText(QStringView(account).mid(prefix.size()));
}

QStringList migrationAccounts()
{
    const KeychainAccountsResult result = Keychain::shared().accounts(serviceName());
    if (result.status == KeychainStatus::itemNotFound)
        return {};
    if (result.status != KeychainStatus::success)
        failWithStatus(QStringLiteral("无法读取 Kivora 钥匙串项目"), result.status);
    QStringList carried;
    for (const QString &account : result.accounts) {
        if (isMigrationAccount(account))
            carried.append(account);
    }
    return carried;
}

QUuid chatPhoneID()
{
    const QString account = QString::fromLatin1(Account::chatPhone);
    if (const std::optional<QByteArray> stored = load(account)) {
        const QString text = QString::fromUtf8(*stored); // invalid sequences become U+FFFD
        if (!isAccountUuidText(text))
            throw PairingFailure(QStringLiteral("本机消息身份无法读取。"));
        return QUuid::fromString(text);
    }
    const QUuid identity = QUuid::createUuid();
    store(canonicalText(identity).toUtf8(), account);
    return identity;
}

} // namespace kivora::DeviceSecret
