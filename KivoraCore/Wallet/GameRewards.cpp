/*
 * Converts the prize settings to and from JSON, with the prizes nested under their game ids.
 */
#include "KivoraCore/Wallet/GameRewards.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

GamePrize GamePrize::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<bool>("enabled"), json.required<qint64>("medium"), json.required<qint64>("high")};
}

QJsonValue GamePrize::toJson() const
{
    return Json::ObjectWriter().set("enabled", enabled).set("medium", medium).set("high", high).object();
}

GameRewards GameRewards::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // Entries are kept as read, even one equal to its game's default, so isDefault can be false
    // although no prize differs.
    return {json.required<qint64>("dailyLimit"), json.required<QMap<QString, GamePrize>>("games")};
}

QJsonValue GameRewards::toJson() const
{
    return Json::ObjectWriter().set("dailyLimit", dailyLimit).set("games", games).object();
}

} // namespace kivora
