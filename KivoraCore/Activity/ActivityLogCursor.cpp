/*
 * Makes and checks export cursors: `at` hashes the bytes just before an offset, `fits` repeats
 * that hash over the present bytes, and the JSON pair carries both fields.
 */
#include "KivoraCore/Activity/ActivityLogCursor.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraPlatform/Crypto/Crypto.h"

#include <algorithm>

namespace kivora {

ActivityLogCursor ActivityLogCursor::at(QByteArrayView bytes, qint64 offset)
{
    // Offset 2000 hashes bytes 1488 to 1999; offset 100 hashes bytes 0 to 99.
    const qint64 start = std::max<qint64>(0, offset - fingerprintSpan);
    return {offset, Crypto::sha256(bytes.sliced(start, offset - start).toByteArray())};
}

bool ActivityLogCursor::fits(QByteArrayView bytes) const
{
    // The range checks come first because `sliced` requires a range inside `bytes`.
    return offset >= 0 && offset <= bytes.size() && at(bytes, offset).fingerprint == fingerprint;
}

ActivityLogCursor ActivityLogCursor::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<qint64>("offset"), json.required<QByteArray>("fingerprint")};
}

QJsonValue ActivityLogCursor::toJson() const
{
    return Json::ObjectWriter().set("offset", offset).set("fingerprint", fingerprint).object();
}

} // namespace kivora
