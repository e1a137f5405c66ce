/*
 * Converts a prize result to and from a JSON object; both directions must use the same member
 * names for a written result to be readable.
 */
#include "KivoraCore/Wallet/GameRewardResult.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

GameRewardResult GameRewardResult::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<qint64>("amount"), json.required<QString>("reason")};
}

QJsonValue GameRewardResult::toJson() const
{
    return Json::ObjectWriter().set("amount", amount).set("reason", reason).object();
}

} // namespace kivora
