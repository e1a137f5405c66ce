/*
 * Converts a bookmark to and from a JSON object; both directions must use the same keys.
 */
#include "KivoraCore/Video/VideoBookmark.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

VideoBookmark VideoBookmark::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // Values follow the struct's field order; only the date may be missing.
    return {json.required<double>("seconds"), json.required<bool>("finished"), json.optional<Date>("updatedAt")};
}

QJsonValue VideoBookmark::toJson() const
{
    return Json::ObjectWriter().set("seconds", seconds).set("finished", finished).setOptional("updatedAt", updatedAt).object();
}

} // namespace kivora
