#include "KivoraCore/Activity/VideoWatch.h"

#include "KivoraCore/Foundation/DurationText.h"
#include "KivoraCore/Foundation/JsonEnumCase.h"
#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

QString VideoWatch::activityTitle() const
{
    const QString watched = DurationText::wide(seconds);
    const QString kind = source == Source::free     ? QStringLiteral("免费视频")
                       : source == Source::reward ? QStringLiteral("奖励视频")
                                                  : QStringLiteral("视频网站");
    return kind + QStringLiteral(" · 观看 ") + watched;
}

VideoWatch VideoWatch::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QString>("title"), json.required<Source>("source"), json.required<qint64>("seconds")};
}

QJsonValue VideoWatch::toJson() const
{
    return Json::ObjectWriter().set("title", title).set("source", source).set("seconds", seconds).object();
}

VideoWatch::Destination VideoWatch::Destination::fromJson(const QJsonValue &value)
{
    return Json::decodeCase<Destination>(value, {
        {"library", [](const Json::ObjectReader &payload) { return library(payload.required<QUuid>("_0")); }},
        {"website",
         [](const Json::ObjectReader &payload) {
             return website(payload.required<QUuid>("entry"), payload.required<QString>("page"));
         }},
    });
}

QJsonValue VideoWatch::Destination::toJson() const
{
    if (const Library *destination = asLibrary())
        return Json::encodeCase("library", Json::ObjectWriter().set("_0", destination->video));
    const Website &destination = std::get<Website>(m_case);
    return Json::encodeCase("website",
                            Json::ObjectWriter().set("entry", destination.entry).set("page", destination.page));
}

} // namespace kivora
