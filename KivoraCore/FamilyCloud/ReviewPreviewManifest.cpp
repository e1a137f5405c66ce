/*
 * Converts the manifest to and from a JSON object in which family, parts and ready are all
 * required on reading.
 */
#include "KivoraCore/FamilyCloud/ReviewPreviewManifest.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

// partCount() shifts by 24 bits, so both must change together; 16777217 bytes give 2 parts.
static_assert(ReviewPreviewManifest::partBytes == qint64(1) << 24);

ReviewPreviewManifest ReviewPreviewManifest::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QUuid>("family"), json.required<qint64>("parts"), json.required<bool>("ready")};
}

QJsonValue ReviewPreviewManifest::toJson() const
{
    return Json::ObjectWriter().set("family", family).set("parts", parts).set("ready", ready).object();
}

} // namespace kivora
