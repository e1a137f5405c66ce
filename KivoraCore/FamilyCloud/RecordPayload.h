#pragma once

#include "KivoraPlatform/Cloud/CloudRecord.h"

#include <QJsonValue>

namespace kivora {

/// The family records' payload rule: a record's value travels as JSON bytes in its field
/// "payload", or, when those are larger than `inlinePayloadLimit`, as the file of the asset
/// field "largePayload" (FamilyPairing::saveRecord moves them there).
inline constexpr qsizetype inlinePayloadLimit = 350000;

/// Puts the compact JSON of `value` into the record's "payload".
void setRecordPayload(CloudRecord &record, const QJsonValue &value);

/// The JSON held by the record's "payload", or by the file of its "largePayload" when
/// "payload" is absent. Throws PairingFailure "家庭记录不完整。" when neither is there (or
/// the file cannot be read, or holds more than AssetFile::payloadLimit bytes) and
/// DecodingError when the bytes are not JSON or break a bound of FamilyRecordBounds.
QJsonValue recordPayloadJson(const CloudRecord &record);

/// The record's payload decoded as `T`; the decoding error of `T` passes through.
template <typename T>
T decodeRecordPayload(const CloudRecord &record)
{
    return T::fromJson(recordPayloadJson(record));
}

} // namespace kivora
