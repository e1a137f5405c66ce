#include "KivoraCore/FamilyCloud/DeviceCacheRequests.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

DeviceCacheRequests DeviceCacheRequests::blank(const QUuid &family, const QUuid &device)
{
    return {family, device, {}, std::nullopt, std::nullopt};
}

bool DeviceCacheRequests::hasKeyFor(const QStringList &members) const
{
    return playbackKey && playbackKey->size() == playbackKeyBytes && playbackMembers == members;
}

DeviceCacheRequests DeviceCacheRequests::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QUuid>("family"), json.required<QUuid>("device"),
            json.required<QMap<QUuid, SharedCacheRequest>>("requests"), json.optional<QByteArray>("playbackKey"),
            json.optional<QStringList>("playbackMembers")};
}

QJsonValue DeviceCacheRequests::toJson() const
{
    return Json::ObjectWriter()
        .set("family", family)
        .set("device", device)
        .set("requests", requests)
        .setOptional("playbackKey", playbackKey)
        .setOptional("playbackMembers", playbackMembers)
        .object();
}

} // namespace kivora
