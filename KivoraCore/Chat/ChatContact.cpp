/*
 * Converts a contact to and from a JSON object in which all five fields are required on reading.
 */
#include "KivoraCore/Chat/ChatContact.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

ChatContact ChatContact::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // The order must match the struct's fields: id, phone and binding share one type, so a mix-up
    // would still compile.
    return {json.required<QUuid>("id"), json.required<QString>("name"), json.required<QString>("account"),
            json.required<QUuid>("phone"), json.required<QUuid>("binding")};
}

QJsonValue ChatContact::toJson() const
{
    return Json::ObjectWriter()
        .set("id", id)
        .set("name", name)
        .set("account", account)
        .set("phone", phone)
        .set("binding", binding)
        .object();
}

} // namespace kivora
