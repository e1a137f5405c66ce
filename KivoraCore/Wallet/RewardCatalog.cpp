/*
 * Holds the catalogue's JSON form, its check and the access to its two optional settings. Getters
 * and setters pass through RewardDefaults, which translates between an absent value and the
 * default it stands for, so other code should use them rather than the raw fields.
 */
#include "KivoraCore/Wallet/RewardCatalog.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Wallet/RewardDefaults.h"
#include "KivoraCore/Wallet/RewardRules.h"

namespace kivora {

qint64 RewardCatalog::freeVideoLimit() const
{
    return RewardDefaults::freeVideoLimit(freeVideoLimitMinutes);
}

void RewardCatalog::setFreeVideoLimit(qint64 minutes)
{
    freeVideoLimitMinutes = RewardDefaults::storedFreeVideoLimit(minutes);
}

GameRewards RewardCatalog::effectiveGameRewards() const
{
    return RewardDefaults::gameRewards(gameRewards);
}

void RewardCatalog::setEffectiveGameRewards(const GameRewards &rewards)
{
    gameRewards = RewardDefaults::storedGameRewards(rewards);
}

void RewardCatalog::validate() const
{
    // The catalogue is checked as part of a full set of rules, so it meets the same limits as the
    // rules themselves.
    RewardRules rules;
    rules.apply(*this);
    rules.validate();
}

RewardCatalog RewardCatalog::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // The values are matched to the fields by position. Several neighbours are qint64, so a
    // swapped pair would still compile and mix up prices and minutes.
    return {
        json.required<QList<GiftItem>>("gifts"),
        json.required<QList<VideoEntry>>("entries"),
        json.required<qint64>("starPrice"),
        json.required<qint64>("bankMinutes"),
        json.required<qint64>("weekdayMinutes"),
        json.required<qint64>("weekendMinutes"),
        json.optional<qint64>("freeVideoLimitMinutes"),
        json.required<qint64>("opens"),
        json.required<qint64>("closes"),
        json.optional<GameRewards>("gameRewards"),
    };
}

QJsonValue RewardCatalog::toJson() const
{
    return Json::ObjectWriter()
        .set("gifts", gifts)
        .set("entries", entries)
        .set("starPrice", starPrice)
        .set("bankMinutes", bankMinutes)
        .set("weekdayMinutes", weekdayMinutes)
        .set("weekendMinutes", weekendMinutes)
        .setOptional("freeVideoLimitMinutes", freeVideoLimitMinutes)
        .set("opens", opens)
        .set("closes", closes)
        .setOptional("gameRewards", gameRewards)
        .object();
}

} // namespace kivora
