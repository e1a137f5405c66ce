#include "KivoraCore/FamilyCloud/AdminAccessRequest.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

AdminAccessRequest AdminAccessRequest::make(const PairedMacEndpoint &endpoint, Date now)
{
    return {QUuid::createUuid(), endpoint.family, endpoint.device, now.addingSeconds(lifetime), false};
}

std::optional<bool> AdminAccessRequest::answer(const std::optional<AdminAccessReply> &reply, Date now) const
{
    if (!isLive(now) || !reply || !(reply->request == *this))
        return std::nullopt;
    return reply->approved;
}

AdminAccessRequest AdminAccessRequest::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QUuid>("id"), json.required<QUuid>("family"), json.required<QUuid>("device"),
            json.required<Date>("expires"), json.required<bool>("withdrawn")};
}

QJsonValue AdminAccessRequest::toJson() const
{
    return Json::ObjectWriter()
        .set("id", id)
        .set("family", family)
        .set("device", device)
        .set("expires", expires)
        .set("withdrawn", withdrawn)
        .object();
}

AdminAccessReply AdminAccessReply::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<AdminAccessRequest>("request"), json.required<bool>("approved")};
}

QJsonValue AdminAccessReply::toJson() const
{
    return Json::ObjectWriter().set("request", request).set("approved", approved).object();
}

} // namespace kivora
