/*
 * Converts a report to and from JSON; fromJson() fills the members by position, in their
 * declaration order.
 */
#include "KivoraAI/Records/WeeklyReport.h"

#include "KivoraCore/Foundation/Json.h"

namespace kivora {

WeeklyReport WeeklyReport::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QString>("text"), json.required<Date>("date")};
}

QJsonValue WeeklyReport::toJson() const
{
    return Json::ObjectWriter().set("text", text).set("date", date).object();
}

} // namespace kivora
