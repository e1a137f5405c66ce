/*
 * Converts a message to and from JSON; fromJson() fills the members by position, so its values
 * must follow their declaration order in ChatTurn.
 */
#include "KivoraAI/Records/ChatTurn.h"

#include "KivoraCore/Foundation/Json.h"

namespace kivora {

ChatTurn ChatTurn::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QUuid>("id"), json.required<QString>("role"), json.required<QString>("text"),
            json.required<QList<QByteArray>>("images")};
}

QJsonValue ChatTurn::toJson() const
{
    return Json::ObjectWriter().set("id", id).set("role", role).set("text", text).set("images", images).object();
}

} // namespace kivora
