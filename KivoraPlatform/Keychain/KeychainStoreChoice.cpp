#include "KivoraPlatform/Keychain/KeychainStoreChoice.h"

#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Files/AtomicFile.h"
#include "KivoraPlatform/Files/FileError.h"
#include "KivoraPlatform/Keychain/KeychainStatus.h"
#include "KivoraPlatform/Keychain/SecretServiceKeychainBackend.h"
#include "KivoraPlatform/Logging/LoggingCategory.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QFileInfo>

#include <QFile>

#include <cerrno>
#include <cstdio>

namespace kivora {

namespace {

KIVORA_LOGGING_CATEGORY(storeChoiceLog, "Keychain")

constexpr int notRemembered = KeychainStatus::itemNotFound;

const QByteArray secretServiceText = QByteArrayLiteral("secret-service");
const QByteArray fileText = QByteArrayLiteral("file");

// The keyring's own record of the choice, out of reach of anyone who edits the marker.
const QString choiceService = QStringLiteral("com.veltrin.kivora.keychain");
/// One record per data root, of a fixed length whatever the path.
QString choiceAccount(const QString &dataRoot)
{
    const QByteArray path = QFileInfo(dataRoot).absoluteFilePath().toUtf8();
    return QStringLiteral("store-choice:") + QString::fromLatin1(Crypto::sha256(path).toHex());
}

/// Whether the desktop keyring records that it holds the keys of the data root.
bool keyringHoldsTheKeys(const QString &dataRoot, SecretServiceKeychainBackend &keyring)
{
    if (!SecretServiceKeychainBackend::isAvailable())
        return false;
    const KeychainItemResult record = keyring.load(choiceService, choiceAccount(dataRoot));
    return record.status == KeychainStatus::success && record.data == secretServiceText;
}

/// Records the choice in the keyring too; best effort (a keyring out of reach now is asked
/// again at the next start).
void recordInKeyring(const QString &dataRoot, SecretServiceKeychainBackend &keyring)
{
    const KeychainItemResult record = keyring.load(choiceService, choiceAccount(dataRoot));
    if (record.status == KeychainStatus::itemNotFound)
        keyring.add(choiceService, choiceAccount(dataRoot), secretServiceText);
}

} // namespace

KeychainStoreChoice::KeychainStoreChoice(const QString &dataRoot, const QString &keychainRoot)
    : m_dataRoot(dataRoot)
    , m_keychainRoot(keychainRoot)
{
}

QString KeychainStoreChoice::fileStoreFolder() const
{
    return m_keychainRoot + QLatin1Char('/') + QLatin1String(fileStoreFolderName);
}

QString KeychainStoreChoice::markerPath() const
{
    return m_keychainRoot + QLatin1Char('/') + QLatin1String(markerName);
}

int KeychainStoreChoice::moveOutOfDataRoot() const
{
    const QString oldMarker = m_dataRoot + QLatin1Char('/') + QLatin1String(markerName);
    const QString oldFolder = m_dataRoot + QLatin1Char('/') + QLatin1String(fileStoreFolderName);
    // Only a marker of the data root that is not remembered here yet is an earlier version's.
    if (!QFileInfo::exists(oldMarker) || QFileInfo::exists(markerPath()))
        return KeychainStatus::success;
    if (!AppPaths::ensurePrivateDirectory(m_keychainRoot))
        return KeychainStatus::ioError;
    if (QFileInfo::exists(oldFolder)) {
        if (QFileInfo::exists(fileStoreFolder())) {
            // Two file stores: neither is given up on a guess.
            qCWarning(storeChoiceLog) << "Keychain file store found both in the data folder and beside it; "
                                         "neither is moved";
            return KeychainStatus::ioError;
        }
        if (::rename(QFile::encodeName(oldFolder).constData(), QFile::encodeName(fileStoreFolder()).constData()) != 0) {
            qCWarning(storeChoiceLog) << "Keychain file store not moved out of the data folder, errno" << errno;
            return KeychainStatus::ioError;
        }
    }
    if (::rename(QFile::encodeName(oldMarker).constData(), QFile::encodeName(markerPath()).constData()) != 0) {
        qCWarning(storeChoiceLog) << "Keychain store choice not moved out of the data folder, errno" << errno;
        return KeychainStatus::ioError;
    }
    return KeychainStatus::success;
}

KeychainStoreChoice::Outcome KeychainStoreChoice::resolve() const
{
    SecretServiceKeychainBackend keyring;
    return resolve(keyring);
}

KeychainStoreChoice::Outcome KeychainStoreChoice::resolve(SecretServiceKeychainBackend &keyring) const
{
    if (const int moved = moveOutOfDataRoot(); moved != KeychainStatus::success)
        return {moved, Store::file};
    const Outcome known = remembered();
    if (known.status == KeychainStatus::success && known.store == Store::secretService)
        recordInKeyring(m_dataRoot, keyring);
    if (known.status == KeychainStatus::success && known.store == Store::file && keyringHoldsTheKeys(m_dataRoot, keyring)) {
        // The marker was switched to a file store that anyone with a text editor can fill
        // with keys of their own: the keyring stays the store, and the marker is put back.
        qCWarning(storeChoiceLog) << "Keychain store choice names the file store, but the desktop keyring holds this "
                                     "user's keys; the keyring stays in use";
        return {remember(Store::secretService), Store::secretService};
    }
    if (known.status != notRemembered)
        return known;
    const Store chosen = firstChoice();
    const int status = remember(chosen);
    if (status == KeychainStatus::success && chosen == Store::secretService)
        recordInKeyring(m_dataRoot, keyring);
    return {status, chosen};
}

KeychainStoreChoice::Outcome KeychainStoreChoice::remembered() const
{
    QByteArray text;
    try {
        text = AtomicFile::read(markerPath()).trimmed();
    } catch (const FileError &error) {
        if (error.errorNumber() == ENOENT)
            return {notRemembered, Store::file};
        qCWarning(storeChoiceLog).noquote() << "Keychain store choice unreadable:" << error.message();
        return {KeychainStatus::ioError, Store::file};
    }
    if (text == secretServiceText)
        return {KeychainStatus::success, Store::secretService};
    if (text == fileText)
        return {KeychainStatus::success, Store::file};
    qCWarning(storeChoiceLog) << "Keychain store choice not understood:" << text.left(40);
    return {KeychainStatus::internalComponent, Store::file};
}

KeychainStoreChoice::Store KeychainStoreChoice::firstChoice() const
{
    if (QFileInfo(fileStoreFolder()).isDir())
        return Store::file;
    return SecretServiceKeychainBackend::isAvailable() ? Store::secretService : Store::file;
}

int KeychainStoreChoice::remember(Store store) const
{
    if (!AppPaths::ensurePrivateDirectory(m_keychainRoot))
        return KeychainStatus::ioError;
    try {
        AtomicFile::write(markerPath(), (store == Store::secretService ? secretServiceText : fileText) + '\n');
    } catch (const FileError &error) {
        qCWarning(storeChoiceLog).noquote() << "Keychain store choice not saved:" << error.message();
        return KeychainStatus::ioError;
    }
    return KeychainStatus::success;
}

} // namespace kivora
