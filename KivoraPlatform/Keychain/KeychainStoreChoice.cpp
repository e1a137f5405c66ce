#include "KivoraPlatform/Keychain/KeychainStoreChoice.h"

#include "KivoraPlatform/Files/AtomicFile.h"
#include "KivoraPlatform/Files/FileError.h"
#include "KivoraPlatform/Keychain/KeychainStatus.h"
#include "KivoraPlatform/Keychain/SecretServiceKeychainBackend.h"
#include "KivoraPlatform/Logging/LoggingCategory.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QFileInfo>

#include <cerrno>

namespace kivora {

namespace {

KIVORA_LOGGING_CATEGORY(storeChoiceLog, "Keychain")

constexpr int notRemembered = KeychainStatus::itemNotFound;

const QByteArray secretServiceText = QByteArrayLiteral("secret-service");
const QByteArray fileText = QByteArrayLiteral("file");

} // namespace

KeychainStoreChoice::KeychainStoreChoice(const QString &dataRoot)
    : m_dataRoot(dataRoot)
{
}

QString KeychainStoreChoice::fileStoreFolder() const
{
    return m_dataRoot + QLatin1Char('/') + QLatin1String(fileStoreFolderName);
}

QString KeychainStoreChoice::markerPath() const
{
    return m_dataRoot + QLatin1Char('/') + QLatin1String(markerName);
}

KeychainStoreChoice::Outcome KeychainStoreChoice::resolve() const
{
    const Outcome known = remembered();
    if (known.status != notRemembered)
        return known;
    const Store chosen = firstChoice();
    return {remember(chosen), chosen};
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
    if (!AppPaths::ensurePrivateDirectory(m_dataRoot))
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
