/*
 * Creates library videos and converts them to and from JSON, accepting older records that held a
 * single category. The two helpers turn either form into the current sets and lists, and toJson
 * writes only the current keys, so an old record takes the new form once it is saved again.
 */
#include "KivoraCore/Video/LibraryVideo.h"

#include "KivoraCore/FamilyCloud/NormalizedTags.h"
#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

namespace {

QSet<QUuid> libraryVideoTagIDs(const Json::ObjectReader &json)
{
    // A present list wins even when it is empty; the old "category" is then not consulted, so
    // removed tags do not come back.
    if (const auto ids = json.optional<QList<QUuid>>("tagIDs"))
        return QSet<QUuid>(ids->begin(), ids->end());
    if (const auto legacy = json.optional<QUuid>("category"))
        return {*legacy};
    return {};
}

QStringList libraryVideoSharedTags(const Json::ObjectReader &json)
{
    if (const auto tags = json.optional<QList<QString>>("sharedTags"))
        return normalizedTags(*tags);
    // The single old name goes through the same normalising as a list, so sharedTags follows one
    // rule whichever key it came from.
    if (const auto legacy = json.optional<QString>("sharedCategory"))
        return normalizedTags({*legacy});
    return {};
}

} // namespace

LibraryVideo LibraryVideo::make(const QUuid &id, const QString &name, const QSet<QUuid> &tagIDs, LibrarySource source,
                                std::optional<double> duration, bool resumable)
{
    // Fields not set below keep their empty defaults, which is what marks the video as this
    // computer's own and makes usesCache false.
    LibraryVideo video;
    video.id = id;
    video.name = name;
    video.tagIDs = tagIDs;
    video.source = std::move(source);
    video.duration = duration;
    video.resumable = resumable;
    return video;
}

LibraryVideo LibraryVideo::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    LibraryVideo video;
    video.id = json.required<QUuid>("id");
    video.name = json.required<QString>("name");
    video.tagIDs = libraryVideoTagIDs(json);
    video.source = json.required<LibrarySource>("source");
    video.duration = json.optional<double>("duration");
    video.sharedFamily = json.optional<QUuid>("sharedFamily");
    video.sharedTags = libraryVideoSharedTags(json);
    video.localReview = json.optional<VideoReview>("localReview");
    video.resumable = json.required<bool>("resumable");
    video.coverID = json.optional<QUuid>("coverID");
    return video;
}

QJsonValue LibraryVideo::toJson() const
{
    // tagIDs is a hash set, so the order of its array is not fixed and equal videos may be written
    // with differently ordered tags.
    return Json::ObjectWriter()
        .set("id", id)
        .set("name", name)
        .set("tagIDs", QList<QUuid>(tagIDs.begin(), tagIDs.end()))
        .set("source", source)
        .setOptional("duration", duration)
        .setOptional("sharedFamily", sharedFamily)
        .set("sharedTags", QList<QString>(sharedTags))
        .setOptional("localReview", localReview)
        .set("resumable", resumable)
        .setOptional("coverID", coverID)
        .object();
}

} // namespace kivora
