/*
 * Converts a household computer to and from JSON. Whole devices and bare link maps pass through
 * the same address check when decoded, so the directory and the separate upgrade record follow one
 * rule; encoding writes the links as they stand.
 */
#include "KivoraCore/Household/HouseholdDevice.h"

#include "KivoraCore/Foundation/JsonCoding.h"
#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

#include <QUrl>

namespace kivora {

namespace {

QMap<QString, QString> checkedLinks(QMap<QString, QString> links, const JsonPath &path)
{
    for (auto it = links.cbegin(); it != links.cend(); ++it) {
        // Strict mode refuses malformed text that tolerant parsing would repair; the accepted text
        // itself is returned unchanged.
        if (it.value().isEmpty() || !QUrl(it.value(), QUrl::StrictMode).isValid())
            throw DecodingError(path.key(it.key()), QStringLiteral("Invalid URL string."));
    }
    return links;
}

QMap<QString, QString> readLinks(const Json::ObjectReader &json)
{
    return checkedLinks(json.required<QMap<QString, QString>>("links"), json.path().key("links"));
}

} // namespace

QMap<QString, QString> HouseholdDevice::linksFromJson(const QJsonValue &value)
{
    // The value is the link map itself here, so an error's path starts at the link's key instead
    // of under "links".
    const JsonPath root;
    return checkedLinks(JsonCoding<QMap<QString, QString>>::decode(value, root), root);
}

QJsonValue HouseholdDevice::linksToJson(const QMap<QString, QString> &links)
{
    return JsonCoding<QMap<QString, QString>>::encode(links);
}

HouseholdDevice HouseholdDevice::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // Braced values fill the fields in declaration order, so reordering the struct means
    // reordering this list.
    return {json.required<QUuid>("id"), json.required<QString>("name"), json.required<QString>("account"),
            readLinks(json), json.required<bool>("legacy"), json.optional<QByteArray>("signingKey")};
}

QJsonValue HouseholdDevice::toJson() const
{
    return Json::ObjectWriter()
        .set("id", id)
        .set("name", name)
        .set("account", account)
        .set("links", links)
        .set("legacy", legacy)
        .setOptional("signingKey", signingKey)
        .object();
}

} // namespace kivora
