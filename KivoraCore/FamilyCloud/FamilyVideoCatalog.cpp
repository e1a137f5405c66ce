#include "KivoraCore/FamilyCloud/FamilyVideoCatalog.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

#include <QSet>

namespace kivora {

SharedVideo SharedVideo::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QUuid>("id"), json.required<QString>("name"), QUrl(json.required<QString>("url")),
            json.value<QStringList>("tags", {})};
}

QJsonValue SharedVideo::toJson() const
{
    return Json::ObjectWriter()
        .set("id", id)
        .set("name", name)
        .set("url", page.toString(QUrl::FullyEncoded))
        .set("tags", tags)
        .object();
}

bool FamilyVideoCatalog::hasDuplicates() const
{
    QSet<QUuid> seen;
    for (const SharedVideo &video : videos) {
        if (seen.contains(video.id))
            return true;
        seen.insert(video.id);
    }
    return false;
}

FamilyVideoCatalog FamilyVideoCatalog::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QUuid>("family"), json.required<qint64>("revision"),
            json.value<QList<SharedVideo>>("videos", {})};
}

QJsonValue FamilyVideoCatalog::toJson() const
{
    return Json::ObjectWriter().set("family", family).set("revision", revision).set("videos", videos).object();
}

} // namespace kivora
