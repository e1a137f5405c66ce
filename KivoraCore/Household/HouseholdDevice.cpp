#include "KivoraCore/Household/HouseholdDevice.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

#include <QUrl>

namespace kivora {

namespace {

QMap<QString, QString> readLinks(const Json::ObjectReader &json)
{
    QMap<QString, QString> links = json.required<QMap<QString, QString>>("links");
    for (auto it = links.cbegin(); it != links.cend(); ++it) {
        if (it.value().isEmpty() || !QUrl(it.value(), QUrl::StrictMode).isValid())
            throw DecodingError(json.path().key("links").key(it.key()), QStringLiteral("Invalid URL string."));
    }
    return links;
}

} // namespace

HouseholdDevice HouseholdDevice::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QUuid>("id"), json.required<QString>("name"), json.required<QString>("account"),
            readLinks(json), json.required<bool>("legacy")};
}

QJsonValue HouseholdDevice::toJson() const
{
    return Json::ObjectWriter()
        .set("id", id)
        .set("name", name)
        .set("account", account)
        .set("links", links)
        .set("legacy", legacy)
        .object();
}

} // namespace kivora
