/*
 * Builds the report entry for a library video and converts entries, with their nested cache state,
 * to and from JSON. Reading and writing name the same keys, so a key changed on one side must be
 * changed on the other.
 */
#include "KivoraCore/FamilyCloud/ReportedVideo.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

// Leaves playbackVersion, review, failedRequest and requestError empty. The shared flag is not a
// stored value of the video but follows from whether it uses the cache.
ReportedVideo ReportedVideo::fromLibrary(const LibraryVideo &video, const QStringList &tags,
                                         const ReportedVideoCache &cache, std::optional<QUuid> appliedRequest)
{
    ReportedVideo made;
    made.id = video.id;
    made.name = video.name;
    made.shared = video.usesCache();
    made.tags = tags;
    made.duration = video.duration;
    made.resumable = video.resumable;
    made.cache = cache;
    made.appliedRequest = appliedRequest;
    return made;
}

ReportedVideoCache ReportedVideoCache::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // The values fill the struct by position, in the order its members are declared. bytes and
    // expected have the same type, so swapping them would still compile.
    return {json.required<ReportedCachePhase>("phase"), json.required<qint64>("bytes"),
            json.required<qint64>("expected"), json.optional<QString>("detail")};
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
    // Filled by position as well: appliedRequest, playbackVersion and failedRequest are all
    // optional ids, so reordering the members without this list would mix them up silently.
    return {json.required<QUuid>("id"),
            json.required<QString>("name"),
            json.required<bool>("shared"),
            json.required<QStringList>("tags"),
            json.optional<double>("duration"),
            json.required<bool>("resumable"),
            json.required<ReportedVideoCache>("cache"),
            json.optional<QUuid>("appliedRequest"),
            json.optional<QUuid>("playbackVersion"),
            json.optional<VideoReview>("review"),
            json.optional<QUuid>("failedRequest"),
            json.optional<QString>("requestError")};
}

QJsonValue ReportedVideo::toJson() const
{
    // Fields that may be empty go through setOptional, matching the json.optional reads in
    // fromJson; the others are required when read back.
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
