/*
 * Reads, copies and checks the backup file that a cloud record carries. Both read functions go
 * through checkedFile, which loads the file and compares it with the record's digest, and then
 * through decoded, which parses it and applies the bounds. readSigned puts the signature check
 * between these two steps. Nothing is kept between calls: all state is in the records passed in.
 */
#include "KivoraCore/Household/BackupAsset.h"

#include "KivoraCore/FamilyCloud/AssetFile.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/FamilyCloud/FamilyRecordBounds.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraPlatform/Crypto/Crypto.h"

namespace kivora::BackupAsset {

QString digest(const QByteArray &bytes)
{
    // 64 lower-case hex digits. checkedFile compares them as text, so a stored digest in upper
    // case would not match.
    return QString::fromLatin1(Crypto::sha256(bytes).toHex());
}

QByteArray signedMessage(const QUuid &child, qint64 generation, const QString &digest)
{
    // Four parts joined by line breaks, with none at the end. Signer and verifier must build
    // identical bytes, so a change to the order, the separators or the first line makes existing
    // signatures fail.
    return QByteArrayLiteral("kivora.backup.v1\n") + uuidText(child).toLatin1() + '\n'
        + QByteArray::number(generation) + '\n' + digest.toLatin1();
}

namespace {

// Makes `to` agree with `from` for one key, including its absence. Without the removal, an old
// digest or signature in `to` would stay beside a newly copied asset.
void carry(const CloudRecord &from, CloudRecord &to, const QString &key)
{
    if (const std::optional<CloudValue> value = from.value(key))
        to.setValue(key, *value);
    else if (to.hasValue(key))
        to.removeValue(key);
}

/// The file of the record's backup asset, checked against the record's digest; none without
/// a backup asset.
std::optional<QByteArray> checkedFile(const CloudRecord &record)
{
    const std::optional<CloudAsset> asset = record.valueAs<CloudAsset>(field);
    if (!asset)
        return std::nullopt;
    const AssetFile::Contents contents = AssetFile::read(asset->filePath, AssetFile::backupLimit);
    // Nothing of a file beyond the limit is read: it cannot be a backup this system wrote.
    if (contents.tooLarge)
        throw DecodingError(QString(), QStringLiteral("The backup file is larger than %1 bytes.").arg(AssetFile::backupLimit));
    // The asset is named in the record but its bytes are not there, which is a different case from
    // a record without an asset.
    if (!contents.bytes)
        throw PairingFailure(QStringLiteral("训练备份尚未下载。"));
    const std::optional<QString> expected = record.valueAs<QString>(digestField);
    // Checked before decoding: nothing of a file that is not the saved one is looked at.
    if (!expected || *expected != digest(*contents.bytes))
        throw PairingFailure(mismatchSentence);
    return contents.bytes;
}

ChildBackup decoded(const QByteArray &bytes)
{
    const QJsonValue json = Json::parse(bytes);
    // Checked on the plain JSON tree, before fromJson builds the typed backup from it.
    FamilyRecordBounds::check(json);
    return ChildBackup::fromJson(json);
}

} // namespace

bool copy(const CloudRecord &from, CloudRecord &to)
{
    // Tested before anything is written, so a `from` without an asset leaves `to` as it was.
    const std::optional<CloudAsset> asset = from.valueAs<CloudAsset>(field);
    if (!asset)
        return false;
    to.setValue(field, *asset);
    carry(from, to, digestField);
    carry(from, to, signatureField);
    carry(from, to, signerField);
    return true;
}

void vouch(CloudRecord &record, const std::optional<QByteArray> &publicKey)
{
    if (publicKey)
        record.setValue(signerField, *publicKey);
    else if (record.hasValue(signerField))
        record.removeValue(signerField);
}

bool present(const CloudRecord &record)
{
    return record.valueAs<CloudAsset>(field).has_value();
}

std::optional<ChildBackup> read(const CloudRecord &record)
{
    const std::optional<QByteArray> bytes = checkedFile(record);
    if (!bytes)
        return std::nullopt;
    return decoded(*bytes);
}

std::optional<ChildBackup> readSigned(const CloudRecord &record, const std::optional<QByteArray> &publicKey,
                                      const QUuid &child, qint64 generation)
{
    const std::optional<QByteArray> bytes = checkedFile(record);
    if (!bytes)
        return std::nullopt;
    // The signature is checked over the digest computed from the file's bytes, and the key is the
    // caller's argument: the record's own signerField is not consulted here.
    const std::optional<QByteArray> signature = record.valueAs<QByteArray>(signatureField);
    if (!publicKey || !signature
        || !Crypto::ed25519Verify(*publicKey, signedMessage(child, generation, digest(*bytes)), *signature))
        throw PairingFailure(mismatchSentence);
    return decoded(*bytes);
}

} // namespace kivora::BackupAsset
