/*
 * Creates security events and converts them to and from JSON. The keys toJson writes are the ones
 * fromJson requires, so a renamed key must change in both.
 */
#include "KivoraCore/Profiles/DeviceEvent.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

DeviceEvent DeviceEvent::create(const QString &message, Date date)
{
    return {QUuid::createUuid(), date, message};
}

DeviceEvent DeviceEvent::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QUuid>("id"), json.required<Date>("date"), json.required<QString>("message")};
}

QJsonValue DeviceEvent::toJson() const
{
    return Json::ObjectWriter().set("id", id).set("date", date).set("message", message).object();
}

} // namespace kivora
