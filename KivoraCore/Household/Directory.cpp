/*
 * Finds a listed computer's signing key and converts the household directory to and from its JSON
 * object.
 */
#include "KivoraCore/Household/Directory.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

std::optional<QByteArray> Directory::signingKey(const QUuid &device) const
{
    // The first entry with a matching id decides, even when it holds no key; later duplicates are
    // not consulted.
    for (const HouseholdDevice &listed : devices) {
        if (listed.id == device)
            return listed.signingKey;
    }
    return std::nullopt;
}

Directory Directory::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QUuid>("id"), json.required<QString>("name"),
            json.required<QList<HouseholdDevice>>("devices")};
}

QJsonValue Directory::toJson() const
{
    return Json::ObjectWriter().set("id", id).set("name", name).set("devices", devices).object();
}

} // namespace kivora
