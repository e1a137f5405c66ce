#include "KivoraCore/Household/BackupAsset.h"

#include "KivoraCore/FamilyCloud/AssetFile.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/FamilyCloud/FamilyRecordBounds.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraPlatform/Crypto/Crypto.h"


namespace kivora::BackupAsset {

QString digest(const QByteArray &bytes)
{
    return QString::fromLatin1(Crypto::sha256(bytes).toHex());
}

bool copy(const CloudRecord &from, CloudRecord &to)
{
    const std::optional<CloudAsset> asset = from.valueAs<CloudAsset>(field);
    if (!asset)
        return false;
    to.setValue(field, *asset);
    if (const std::optional<QString> sum = from.valueAs<QString>(digestField))
        to.setValue(digestField, *sum);
    else if (to.hasValue(digestField))
        to.removeValue(digestField);
    return true;
}

bool present(const CloudRecord &record)
{
    return record.valueAs<CloudAsset>(field).has_value();
}

std::optional<ChildBackup> read(const CloudRecord &record)
{
    const std::optional<CloudAsset> asset = record.valueAs<CloudAsset>(field);
    if (!asset)
        return std::nullopt;
    const AssetFile::Contents contents = AssetFile::read(asset->filePath, AssetFile::backupLimit);
    // Nothing of a file beyond the limit is read: it cannot be a backup this system wrote.
    if (contents.tooLarge)
        throw DecodingError(QString(), QStringLiteral("The backup file is larger than %1 bytes.").arg(AssetFile::backupLimit));
    if (!contents.bytes)
        throw PairingFailure(QStringLiteral("训练备份尚未下载。"));
    const QByteArray &bytes = *contents.bytes;
    const std::optional<QString> expected = record.valueAs<QString>(digestField);
    // Checked before decoding: nothing of a file that is not the saved one is looked at.
    if (!expected || *expected != digest(bytes))
        throw PairingFailure(mismatchSentence);
    const QJsonValue json = Json::parse(bytes);
    FamilyRecordBounds::check(json);
    return ChildBackup::fromJson(json);
}

} // namespace kivora::BackupAsset
