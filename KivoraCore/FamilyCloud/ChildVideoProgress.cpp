#include "KivoraCore/FamilyCloud/ChildVideoProgress.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

ChildVideoProgress ChildVideoProgress::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<qint64>("generation"), json.required<QMap<QUuid, VideoBookmark>>("bookmarks")};
}

QJsonValue ChildVideoProgress::toJson() const
{
    return Json::ObjectWriter().set("generation", generation).set("bookmarks", bookmarks).object();
}

} // namespace kivora
