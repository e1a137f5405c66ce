/*
 * Keeps the ceiling for a media file in memory and in a sealed file beside the entries. The
 * opening loads it, the setter replaces both, and while neither has supplied a value the services'
 * default applies.
 */
#include "KivoraCore/VideoCache/VideoCacheStore.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/VideoCache/CacheFolders.h"
#include "KivoraCore/VideoCache/CacheSealedFile.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>

namespace kivora {

namespace {

const QString sizeLimitName = QStringLiteral("size-limit");
const QString maxBytesKey = QStringLiteral("maxBytes");

} // namespace

qint64 VideoCacheStore::sizeLimit() const
{
    return m_sizeLimit.value_or(m_services.limits.maxBytes);
}

void VideoCacheStore::setSizeLimit(qint64 bytes)
{
    if (bytes <= 0)
        throw PairingFailure(QStringLiteral("缓存大小上限必须大于 0。"));
    // Written before the member changes: a failed write throws with the old limit still in force
    // and no signal sent.
    CacheSealedFile::writeAtomically(QDir(m_folder).filePath(sizeLimitName),
                                     QJsonObject{{maxBytesKey, QString::number(bytes)}}, m_key, std::nullopt);
    m_sizeLimit = bytes;
    emit sizeLimitChanged();
}

void VideoCacheStore::loadSizeLimit()
{
    const QString path = QDir(m_folder).filePath(sizeLimitName);
    if (!QFile::exists(path))
        return;
    try {
        // Sealed with the device key like the cache's other files: an edited file does not open.
        bool number = false;
        // The number is stored as decimal text. A bare JSON number gives an empty string here,
        // fails the conversion and is refused, as "0" is.
        const qint64 bytes = CacheSealedFile::read(path, m_key, std::nullopt)[maxBytesKey].toString().toLongLong(&number);
        if (!number || bytes <= 0)
            throw PairingFailure(QStringLiteral("缓存大小上限无效。"));
        m_sizeLimit = bytes;
    } catch (const std::exception &error) {
        CacheFolders::makePrivateFolder(m_folder, true);
        setItemAside(path, QString::fromUtf8(error.what()));
    }
}

} // namespace kivora
