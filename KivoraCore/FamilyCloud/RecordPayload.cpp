/*
 * Moves JSON values in and out of family records, reading either from the inline field or from an
 * asset file, with both sources passing through the same parse and bounds check.
 */
#include "KivoraCore/FamilyCloud/RecordPayload.h"

#include "KivoraCore/FamilyCloud/AssetFile.h"
#include "KivoraCore/FamilyCloud/FamilyRecordBounds.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"


namespace kivora {

// Writes inline whatever the size; a large payload is moved to the asset later, when the record is
// saved.
void setRecordPayload(CloudRecord &record, const QJsonValue &value)
{
    record.setValue(QStringLiteral("payload"), Json::serialize(value));
}

namespace {

QJsonValue boundedPayload(const QByteArray &bytes)
{
    const QJsonValue value = Json::parse(bytes);
    FamilyRecordBounds::check(value);
    return value;
}

} // namespace

QJsonValue recordPayloadJson(const CloudRecord &record)
{
    // The inline field wins whenever it is present. If its bytes are malformed or break a bound,
    // the error goes to the caller and the asset is not tried.
    if (const auto inlineBytes = record.valueAs<QByteArray>(QStringLiteral("payload")))
        return boundedPayload(*inlineBytes);
    if (const auto asset = record.valueAs<CloudAsset>(QStringLiteral("largePayload"))) {
        // A file beyond the limit is not read at all: it counts as a payload that is not there.
        const AssetFile::Contents contents = AssetFile::read(asset->filePath, AssetFile::payloadLimit);
        if (contents.bytes)
            return boundedPayload(*contents.bytes);
    }
    throw PairingFailure(QStringLiteral("家庭记录不完整。"));
}

} // namespace kivora
