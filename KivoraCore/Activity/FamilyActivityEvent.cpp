#include "KivoraCore/Activity/FamilyActivityEvent.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

FamilyActivityEvent FamilyActivityEvent::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QString>("id"),          json.required<QUuid>("family"),
            json.required<QUuid>("device"),        json.optional<QUuid>("profile"),
            json.optional<QUuid>("child"),         json.optional<QString>("childName"),
            json.required<Date>("date"),           json.required<QString>("actor"),
            json.required<QString>("action"),      json.required<QString>("detail"),
            json.optional<ActivityModule>("loggedModule"), json.optional<VideoWatch>("video")};
}

QJsonValue FamilyActivityEvent::toJson() const
{
    return Json::ObjectWriter()
        .set("id", id)
        .set("family", family)
        .set("device", device)
        .setOptional("profile", profile)
        .setOptional("child", child)
        .setOptional("childName", childName)
        .set("date", date)
        .set("actor", actor)
        .set("action", action)
        .set("detail", detail)
        .setOptional("loggedModule", loggedModule)
        .setOptional("video", video)
        .object();
}

} // namespace kivora
