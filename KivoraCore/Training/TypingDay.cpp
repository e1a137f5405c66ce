/*
 * Converts a day's typing totals to and from JSON, using the same four keys both ways.
 */
#include "KivoraCore/Training/TypingDay.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

TypingDay TypingDay::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // Filled by position: correct and attempts share a type, so swapping them would still compile.
    return {json.required<Date>("day"), json.required<qint64>("correct"), json.required<qint64>("attempts"),
            json.required<double>("seconds")};
}

QJsonValue TypingDay::toJson() const
{
    return Json::ObjectWriter()
        .set("day", day)
        .set("correct", correct)
        .set("attempts", attempts)
        .set("seconds", seconds)
        .object();
}

} // namespace kivora
