/*
 * Converts the access record to and from JSON, with an empty computers list and an absent key
 * standing for each other, so both directions agree.
 */
#include "KivoraCore/Chat/ChatAccess.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

ChatAccess ChatAccess::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // Aggregate initialization follows the field order of ChatAccess; swapping generation and
    // revision, both qint64, would compile without complaint.
    return {json.required<QUuid>("family"),   json.required<QUuid>("child"),
            json.optional<QUuid>("device"),   json.required<qint64>("generation"),
            json.required<qint64>("revision"), json.required<ChatDirectory>("directory"),
            json.optional<QStringList>("computers").value_or(QStringList())};
}

QJsonValue ChatAccess::toJson() const
{
    return Json::ObjectWriter()
        .set("family", family)
        .set("child", child)
        .setOptional("device", device)
        .set("generation", generation)
        .set("revision", revision)
        .set("directory", directory)
        .setOptional("computers", computers.isEmpty() ? std::nullopt : std::optional<QStringList>(computers))
        .object();
}

} // namespace kivora
