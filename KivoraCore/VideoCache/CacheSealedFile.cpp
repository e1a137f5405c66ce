/*
 * Seals small JSON values into encrypted boxes and opens them again, in memory or in files. Both
 * writers go through seal and read goes through open, so the key and folder UUID given for reading
 * must be those used for writing.
 */
#include "KivoraCore/VideoCache/CacheSealedFile.h"

#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Files/AtomicFile.h"
#include "KivoraPlatform/Files/FileError.h"

#include <QFile>

namespace kivora::CacheSealedFile {

namespace {

QByteArray associatedData(const std::optional<QUuid> &folderID)
{
    return folderID ? uuidText(*folderID).toUtf8() : QByteArray();
}

} // namespace

QByteArray seal(const QJsonValue &value, const QByteArray &key, const std::optional<QUuid> &folderID)
{
    return Crypto::sealAesGcm(Json::serialize(value), key, associatedData(folderID));
}

QJsonValue open(const QByteArray &box, const QByteArray &key, const std::optional<QUuid> &folderID)
{
    // Nonce and tag alone take 28 bytes: a box of 27 is refused here, while one of 28 goes on to
    // decryption with an empty ciphertext.
    if (box.size() < Crypto::gcmNonceLength + Crypto::gcmTagLength)
        throw PairingFailure(QStringLiteral("缓存文件已损坏。"));
    return Json::parse(Crypto::openAesGcm(box, key, associatedData(folderID)));
}

QJsonValue read(const QString &path, const QByteArray &key, const std::optional<QUuid> &folderID)
{
    return open(AtomicFile::read(path), key, folderID);
}

void writeAtomically(const QString &path, const QJsonValue &value, const QByteArray &key,
                     const std::optional<QUuid> &folderID)
{
    AtomicFile::write(path, seal(value, key, folderID));
}

void writeInPlace(const QString &path, const QJsonValue &value, const QByteArray &key,
                  const std::optional<QUuid> &folderID)
{
    // Sealing comes before the file is opened, so a value that cannot be sealed leaves the old
    // content in place.
    const QByteArray box = seal(value, key, folderID);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw FileError(path, QStringLiteral("open for writing: ") + file.errorString(), 0);
    // Narrowed before the write, so the box is not written under wider permissions.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Without the flush, a failure to write QFile's buffer would first occur on closing, where
    // nothing here reports it.
    if (file.write(box) != box.size() || !file.flush())
        throw FileError(path, QStringLiteral("write: ") + file.errorString(), 0);
}

} // namespace kivora::CacheSealedFile
