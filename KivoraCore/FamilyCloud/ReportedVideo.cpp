#include "KivoraCore/FamilyCloud/ReportedVideo.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

ReportedVideoCache ReportedVideoCache::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<ReportedCachePhase>("phase"), json.value<qint64>("bytes", 0),
            json.value<qint64>("expected", 0), json.optional<QString>("detail")};
}

QJsonValue ReportedVideoCache::toJson() const
{
    return Json::ObjectWriter()
        .set("phase", phase)
        .set("bytes", bytes)
        .set("expected", expected)
        .setOptional("detail", detail)
        .object();
}

ReportedVideo ReportedVideo::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QUuid>("id"),
            json.required<QString>("name"),
            json.value<bool>("shared", false),
            json.value<QStringList>("tags", {}),
            json.optional<double>("duration"),
            json.value<bool>("resumable", false),
            json.required<ReportedVideoCache>("cache"),
            json.optional<QUuid>("appliedRequest"),
            json.optional<QUuid>("playbackVersion"),
            json.optional<VideoReview>("review"),
            json.optional<QUuid>("failedRequest"),
            json.optional<QString>("requestError")};
}

QJsonValue ReportedVideo::toJson() const
{
    return Json::ObjectWriter()
        .set("id", id)
        .set("name", name)
        .set("shared", shared)
        .set("tags", tags)
        .setOptional("duration", duration)
        .set("resumable", resumable)
        .set("cache", cache)
        .setOptional("appliedRequest", appliedRequest)
        .setOptional("playbackVersion", playbackVersion)
        .setOptional("review", review)
        .setOptional("failedRequest", failedRequest)
        .setOptional("requestError", requestError)
        .object();
}

} // namespace kivora
