/*
 * Stores a share destination as JSON, reads it back, and compares two by their identifiers.
 */
#include "KivoraCore/Household/VideoShareDestination.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

bool VideoShareDestination::sameTarget(const VideoShareDestination &other) const
{
    // The name is left out because it is a copy that can go stale: a household renamed between two
    // makings fails operator== but still matches here.
    return family == other.family && member == other.member && owner == other.owner;
}

VideoShareDestination VideoShareDestination::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QUuid>("family"), json.required<QString>("name"), json.required<QString>("member"),
            json.required<QString>("owner")};
}

QJsonValue VideoShareDestination::toJson() const
{
    return Json::ObjectWriter().set("family", family).set("name", name).set("member", member).set("owner", owner).object();
}

} // namespace kivora
