/*
 * Converts an award to and from JSON under the same four keys, with only the passage optional in
 * both directions.
 */
#include "KivoraCore/Training/TypingAward.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

TypingAward TypingAward::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // The values fill the fields in declaration order, so reordering the struct means reordering
    // this list.
    return {json.required<QString>("id"), json.required<Date>("date"), json.required<qint64>("stars"),
            json.optional<QString>("passage")};
}

QJsonValue TypingAward::toJson() const
{
    return Json::ObjectWriter()
        .set("id", id)
        .set("date", date)
        .set("stars", stars)
        .setOptional("passage", passage)
        .object();
}

} // namespace kivora
