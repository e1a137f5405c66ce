#include "KivoraCore/FamilyCloud/FamilyVideoDeviceReport.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

bool FamilyVideoDeviceReport::holdsSameAs(const FamilyVideoDeviceReport &newer) const
{
    return family == newer.family && device == newer.device && videos == newer.videos && children == newer.children
        && thumbnailVersions && thumbnailVersions == newer.thumbnailVersions;
}

FamilyVideoDeviceReport FamilyVideoDeviceReport::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QUuid>("family"),
            json.required<QUuid>("device"),
            json.required<Date>("observedAt"),
            json.value<QList<ReportedVideo>>("videos", {}),
            json.value<QMap<QUuid, ChildVideoProgress>>("children", {}),
            json.optional<QMap<QUuid, QUuid>>("thumbnailVersions")};
}

QJsonValue FamilyVideoDeviceReport::toJson() const
{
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
