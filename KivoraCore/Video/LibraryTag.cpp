/*
 * Reads and writes a tag as a JSON object; both directions must use the same "id" and "name" keys,
 * and both are required on reading.
 */
#include "KivoraCore/Video/LibraryTag.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

LibraryTag LibraryTag::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QUuid>("id"), json.required<QString>("name")};
}

QJsonValue LibraryTag::toJson() const
{
    return Json::ObjectWriter().set("id", id).set("name", name).object();
}

} // namespace kivora
