/*
 * Picks the default connection out of the configured ones, derives the current route from it, and
 * converts the settings to and from JSON. The default is kept as an id, so each lookup searches
 * the list again and returns a copy; editing that copy leaves the list unchanged.
 */
#include "KivoraAI/Records/AIPreferences.h"

#include "KivoraCore/Foundation/Json.h"

namespace kivora {

std::optional<AIConnection> AIPreferences::defaultConnection() const
{
    if (!defaultID)
        return std::nullopt;
    for (const AIConnection &connection : profiles) {
        if (connection.id == *defaultID)
            return connection;
    }
    // An id that matches no connection counts as having no default.
    return std::nullopt;
}

std::optional<QString> AIPreferences::currentRoute() const
{
    const std::optional<AIConnection> connection = defaultConnection();
    if (!connection)
        return std::nullopt;
    // A new routeID changes the route even when the connection itself stays the same.
    return connection->routeKey() + u'|' + uuidText(routeID);
}

AIPreferences AIPreferences::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    AIPreferences preferences;
    preferences.profiles = json.required<QList<AIConnection>>("profiles");
    preferences.defaultID = json.optional<QUuid>("defaultID");
    preferences.enabled = json.required<bool>("enabled");
    preferences.dailyLimit = json.required<qint64>("dailyLimit");
    preferences.routeID = json.required<QUuid>("routeID");
    return preferences;
}

QJsonValue AIPreferences::toJson() const
{
    return Json::ObjectWriter()
        .set("profiles", profiles)
        .setOptional("defaultID", defaultID)
        .set("enabled", enabled)
        .set("dailyLimit", dailyLimit)
        .set("routeID", routeID)
        .object();
}

} // namespace kivora
