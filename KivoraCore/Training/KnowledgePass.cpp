/*
 * Converts a passed lesson to and from its JSON object. A pass without a reading time leaves
 * "seconds" out and reads back as none, which stays distinct from a stored 0.
 */
#include "KivoraCore/Training/KnowledgePass.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

KnowledgePass KnowledgePass::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QString>("lessonID"), json.optional<qint64>("seconds"), json.required<Date>("date"),
            json.required<qint64>("stars")};
}

QJsonValue KnowledgePass::toJson() const
{
    return Json::ObjectWriter()
        .set("lessonID", lessonID)
        .setOptional("seconds", seconds)
        .set("date", date)
        .set("stars", stars)
        .object();
}

} // namespace kivora
