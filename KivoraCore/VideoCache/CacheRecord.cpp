/*
 * Converts cache records, shared-cache keys and download descriptors to and from JSON, and matches
 * stored copies with library videos. A video and the record of its copy lead to equal
 * SharedCacheKeys when family, id and page address agree, which lets one be looked up by the
 * other. The match in belongsTo is stricter, as it compares the whole page. The names used in each
 * toJson must stay the same as those in its fromJson, or files already sealed can no longer be
 * read.
 */
#include "KivoraCore/VideoCache/CacheRecord.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

namespace {

// The same encoding as in SharedCacheKey's operator==, so that equal keys also hash equally.
QString addressText(const QUrl &address)
{
    return address.toString(QUrl::FullyEncoded);
}

} // namespace

bool CacheRecord::belongsTo(const LibraryVideo &video) const
{
    // Null when the video's source is not a web page; such a video matches no record.
    const LibraryWebPage *source = std::get_if<LibraryWebPage>(&video.source);
    return video.id == videoID && video.sharedFamily == family && source && *source == page;
}

CacheRecord CacheRecord::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    CacheRecord record;
    record.videoID = json.required<QUuid>("videoID");
    record.family = json.optional<QUuid>("family");
    record.page = json.required<LibraryWebPage>("page");
    record.name = json.required<QString>("name");
    record.media = json.required<VaultMedia>("media");
    record.encryptedBytes = json.required<qint64>("encryptedBytes");
    record.duration = json.required<double>("duration");
    record.review = json.optional<VideoReview>("review");
    return record;
}

QJsonValue CacheRecord::toJson() const
{
    return Json::ObjectWriter()
        .set("videoID", videoID)
        .setOptional("family", family)
        .set("page", page)
        .set("name", name)
        .set("media", media)
        .set("encryptedBytes", encryptedBytes)
        .set("duration", duration)
        .setOptional("review", review)
        .object();
}

std::optional<SharedCacheKey> SharedCacheKey::of(const LibraryVideo &video)
{
    const LibraryWebPage *page = std::get_if<LibraryWebPage>(&video.source);
    if (!page)
        return std::nullopt;
    // Takes the address alone, so two videos that differ only in the page's sub-frames share one
    // key.
    return SharedCacheKey{video.sharedFamily, video.id, page->url};
}

SharedCacheKey SharedCacheKey::of(const CacheRecord &record)
{
    return SharedCacheKey{record.family, record.videoID, record.page.url};
}

SharedCacheKey SharedCacheKey::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return SharedCacheKey{json.optional<QUuid>("family"), json.required<QUuid>("videoID"),
                          QUrl(json.required<QString>("page"))};
}

QJsonValue SharedCacheKey::toJson() const
{
    return Json::ObjectWriter()
        .setOptional("family", family)
        .set("videoID", videoID)
        .set("page", addressText(page))
        .object();
}

size_t qHash(const SharedCacheKey &key, size_t seed)
{
    // has_value() is hashed too because value_or turns a missing family into a null UUID, while
    // operator== tells a missing family from a null one.
    return qHashMulti(seed, key.family.has_value(), key.family.value_or(QUuid()), key.videoID, addressText(key.page));
}

DownloadDescriptor DownloadDescriptor::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return DownloadDescriptor{json.required<LibraryVideo>("video"), json.required<double>("duration")};
}

QJsonValue DownloadDescriptor::toJson() const
{
    return Json::ObjectWriter().set("video", video).set("duration", duration).object();
}

} // namespace kivora
