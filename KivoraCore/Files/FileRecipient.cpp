/*
 * Converts a recipient to and from a JSON object; both directions must agree on the key names and
 * on which value may be absent.
 */
#include "KivoraCore/Files/FileRecipient.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

FileRecipient FileRecipient::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // The values fill the struct by position, so they must follow its declaration order; swapping
    // the two leading ids would still compile.
    return {json.required<QUuid>("family"),     json.required<QUuid>("child"),
            json.required<QString>("name"),     json.optional<QUuid>("device"),
            json.required<qint64>("generation"), json.required<QByteArray>("secret"),
            json.required<QString>("owner")};
}

QJsonValue FileRecipient::toJson() const
{
    return Json::ObjectWriter()
        .set("family", family)
        .set("child", child)
        .set("name", name)
        .setOptional("device", device)
        .set("generation", generation)
        .set("secret", secret)
        .set("owner", owner)
        .object();
}

} // namespace kivora
