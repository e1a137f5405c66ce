/*
 * Turns the whole catalogue into one JSON object and back; both directions must use the same three
 * keys.
 */
#include "KivoraCore/Video/VideoLibraryIndex.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

VideoLibraryIndex VideoLibraryIndex::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // The braces fill the struct by position, so the reads must follow the order of its fields.
    return {json.required<QList<LibraryTag>>("categories"), json.required<QList<LibraryVideo>>("videos"),
            json.required<QMap<QUuid, QMap<QUuid, VideoBookmark>>>("bookmarks")};
}

QJsonValue VideoLibraryIndex::toJson() const
{
    return Json::ObjectWriter().set("categories", tags).set("videos", videos).set("bookmarks", bookmarks).object();
}

} // namespace kivora
