/*
 * Gives video watches their display titles and codes them and their destinations as JSON. A
 * destination is stored as a case name with a payload of its own, and decoding picks the function
 * listed under that name. The case names and payload keys therefore have to agree between fromJson
 * and toJson.
 */
#include "KivoraCore/Activity/VideoWatch.h"

#include "KivoraCore/Foundation/DurationText.h"
#include "KivoraCore/Foundation/JsonEnumCase.h"
#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

QString VideoWatch::sourceTitle(Source source)
{
    // With no default label, a compiler can warn of a source that is not handled here. The website
    // case shares the final return with values outside the enum.
    switch (source) {
    case Source::free:
        return QStringLiteral("免费视频");
    case Source::reward:
        return QStringLiteral("奖励视频");
    case Source::website:
        break;
    }
    return QStringLiteral("视频网站");
}

QString VideoWatch::activityTitle() const
{
    // A free video gives "免费视频 · 观看 " followed by the duration text; the spaces belong to the
    // literal.
    return sourceTitle(source) + QStringLiteral(" · 观看 ") + DurationText::wide(seconds);
}

VideoWatch VideoWatch::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // Filled by position: title, source, seconds.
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
             // Both keys are required, whereas the library case holds its single id under "_0".
             return website(payload.required<QUuid>("entry"), payload.required<QString>("page"));
         }},
    });
}

QJsonValue VideoWatch::Destination::toJson() const
{
    if (const Library *destination = asLibrary())
        return Json::encodeCase("library", Json::ObjectWriter().set("_0", destination->video));
    // Reached only when the destination is no library. std::get throws std::bad_variant_access if
    // m_case holds anything but a Website, so a further case needs its own branch above.
    const Website &destination = std::get<Website>(m_case);
    return Json::encodeCase("website",
                            Json::ObjectWriter().set("entry", destination.entry).set("page", destination.page));
}

} // namespace kivora
