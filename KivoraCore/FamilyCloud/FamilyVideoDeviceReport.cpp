/*
 * Answers the parents' questions about one computer's video report and converts the report to and
 * from JSON. Lookups return nothing rather than data of another computer, another generation of a
 * child or an unnamed thumbnail. Videos are decoded one by one, so a bad one is set aside, while a
 * fault in another member fails the whole read.
 */
#include "KivoraCore/FamilyCloud/FamilyVideoDeviceReport.h"

#include "KivoraCore/Foundation/JsonEachEntry.h"
#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

#include <QJsonArray>

namespace kivora {

FamilyVideoDeviceReport FamilyVideoDeviceReport::make(const QUuid &family, const QUuid &device, Date observedAt,
                                                      QList<ReportedVideo> videos,
                                                      QMap<QUuid, ChildVideoProgress> children)
{
    return {family, device, observedAt, std::move(videos), std::move(children), std::nullopt};
}

std::optional<ChildVideoProgress> FamilyVideoDeviceReport::progress(const HouseholdChild &child) const
{
    if (child.device != device)
        return std::nullopt;
    const auto found = children.constFind(child.id);
    if (found == children.cend() || found->generation != child.generation)
        return std::nullopt;
    return *found;
}

std::optional<VideoThumbnail> FamilyVideoDeviceReport::thumbnail(const QUuid &video) const
{
    // The contains check matters because QMap::value gives a null id for a missing key, which
    // would otherwise name a thumbnail that was not published.
    if (!thumbnailVersions || !thumbnailVersions->contains(video))
        return std::nullopt;
    return VideoThumbnail{family, device, video, thumbnailVersions->value(video)};
}

bool FamilyVideoDeviceReport::holdsSameAs(const FamilyVideoDeviceReport &newer) const
{
    // The bare test of thumbnailVersions is needed: two empty optionals compare equal, so two
    // reports without versions would otherwise count as the same. An empty map passes the test.
    // Unreadable entries are not compared.
    return family == newer.family && device == newer.device && videos == newer.videos && children == newer.children
        && thumbnailVersions && thumbnailVersions == newer.thumbnailVersions;
}

FamilyVideoDeviceReport FamilyVideoDeviceReport::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    FamilyVideoDeviceReport report{json.required<QUuid>("family"),
                                   json.required<QUuid>("device"),
                                   json.required<Date>("observedAt"),
                                   {},
                                   json.required<QMap<QUuid, ChildVideoProgress>>("children"),
                                   json.optional<QMap<QUuid, QUuid>>("thumbnailVersions")};
    Json::decodeEachEntry(json, QLatin1StringView("videos"), report.videos, report.unreadable,
                          [](const QJsonValue &video, const JsonPath &path) { return Json::decode<ReportedVideo>(video, path); });
    return report;
}

QJsonValue FamilyVideoDeviceReport::toJson() const
{
    // A report without versions and one with an empty map stay distinct in JSON, a difference that
    // holdsSameAs depends on.
    return Json::ObjectWriter()
        .set("family", family)
        .set("device", device)
        .set("observedAt", observedAt)
        .set("videos", videos)
        .set("children", children)
        .setOptional("thumbnailVersions", thumbnailVersions)
        .object();
}

} // namespace kivora
