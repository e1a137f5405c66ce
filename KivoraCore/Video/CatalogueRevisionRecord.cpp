/*
 * Builds the read and write functions that keep a revision as decimal text in the keyring, under
 * an account derived from the library folder's path.
 */
#include "KivoraCore/Video/CatalogueRevisionRecord.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraPlatform/Crypto/Crypto.h"

#include <QFileInfo>

namespace kivora {

CatalogueRevisionRecord CatalogueRevisionRecord::inKeyring(const QString &folder)
{
    // Made absolute first, so a relative and an absolute spelling of one path share a record. A
    // folder moved elsewhere gets a different account.
    const QByteArray path = QFileInfo(folder).absoluteFilePath().toUtf8();
    const QString account = QLatin1String(DeviceSecret::Account::videoLibraryRevisionPrefix)
        + QString::fromLatin1(Crypto::sha256(path).toHex());
    return {[account]() -> std::optional<qint64> {
                const std::optional<QByteArray> stored = DeviceSecret::load(account);
                if (!stored)
                    return std::nullopt;
                bool isNumber = false;
                const qint64 revision = stored->toLongLong(&isNumber);
                // Damaged text throws instead of returning none, which would look like a library
                // without a recorded revision.
                if (!isNumber || revision < 0)
                    throw PairingFailure(QStringLiteral("视频库版本记录损坏。"));
                return revision;
            },
            [account](qint64 revision) { DeviceSecret::store(QByteArray::number(revision), account); }};
}

} // namespace kivora
