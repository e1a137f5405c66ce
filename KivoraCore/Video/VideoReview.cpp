#include "KivoraCore/Video/VideoReview.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

VideoReview VideoReview::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QUuid>("version"), json.required<State>("state")};
}

QJsonValue VideoReview::toJson() const
{
    return Json::ObjectWriter().set("version", version).set("state", state).object();
}

} // namespace kivora
