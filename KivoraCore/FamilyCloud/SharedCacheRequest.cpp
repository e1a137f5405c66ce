/*
 * Creates requests and converts them to and from JSON, where id and action are required and
 * version may be absent.
 */
#include "KivoraCore/FamilyCloud/SharedCacheRequest.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

SharedCacheRequest SharedCacheRequest::make(SharedCacheAction action, std::optional<QUuid> version)
{
    // The fresh id makes two requests with the same action and version compare unequal.
    return {QUuid::createUuid(), action, version};
}

SharedCacheRequest SharedCacheRequest::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QUuid>("id"), json.required<SharedCacheAction>("action"), json.optional<QUuid>("version")};
}

QJsonValue SharedCacheRequest::toJson() const
{
    return Json::ObjectWriter().set("id", id).set("action", action).setOptional("version", version).object();
}

} // namespace kivora
