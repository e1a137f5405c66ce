/*
 * Derives, compares and codes one event of the family's zone. Both the parents' filter and the
 * comparison go through module() instead of the stored field, so an event without a logged module
 * equals one that stores the module its texts classify as. fromJson and toJson mirror each other
 * key by key, and the keys written with setOptional are the ones read back as optional.
 */
#include "KivoraCore/Activity/FamilyActivityEvent.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

ActivityModule FamilyActivityEvent::module() const
{
    return loggedModule ? *loggedModule : ActivityModule::classify(action, detail);
}

bool FamilyActivityEvent::isDeviceAuditEvent() const
{
    // Two modules pass whole. Lifecycle and management pass only on an exact match of the action
    // text, so rewording an action where it is logged drops it from this list.
    switch (module().value()) {
    case ActivityModule::childSession:
    case ActivityModule::security:
        return true;
    case ActivityModule::lifecycle:
        return action == u"应用启动" || action == u"应用正常退出";
    case ActivityModule::management:
        return action == u"创建孩子档案" || action == u"修改孩子昵称" || action == u"启用登录时启动"
            || action == u"关闭登录时启动";
    default:
        return false;
    }
}

bool FamilyActivityEvent::isSameEvent(const FamilyActivityEvent &other) const
{
    // Two absent watches match and one absent watch does not; past this check both can be
    // dereferenced.
    const auto sameWatch = [](const std::optional<VideoWatch> &a, const std::optional<VideoWatch> &b) {
        if (!a || !b)
            return !a && !b;
        return a->title == b->title && a->source == b->source && a->seconds == b->seconds;
    };
    return id == other.id && family == other.family && device == other.device && profile == other.profile
        && date == other.date && actor == other.actor && action == other.action && detail == other.detail
        && module() == other.module() && sameWatch(video, other.video);
}

FamilyActivityEvent FamilyActivityEvent::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // The braces fill the members by position, so this order must stay that of the struct's
    // declaration. Swapping neighbours of one type, such as actor and action, would still compile.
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
