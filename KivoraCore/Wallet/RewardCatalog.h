#pragma once

#include "KivoraCore/Wallet/GameRewards.h"
#include "KivoraCore/Wallet/GiftItem.h"
#include "KivoraCore/Wallet/VideoEntry.h"

#include <QJsonValue>
#include <QList>

#include <optional>

namespace kivora {

/// The part of the rules that the parents edit as gifts and viewing settings.
struct RewardCatalog {
    QList<GiftItem> gifts;
    /// The allowed video web sites.
    QList<VideoEntry> entries;
    qint64 starPrice = 0;
    qint64 bankMinutes = 0;
    qint64 weekdayMinutes = 0;
    qint64 weekendMinutes = 0;
    /// Absent stands for 60 minutes (see freeVideoLimit()).
    std::optional<qint64> freeVideoLimitMinutes;
    qint64 opens = 0;
    qint64 closes = 0;
    /// Absent stands for the default game rewards (see effectiveGameRewards()).
    std::optional<GameRewards> gameRewards;

    /// Daily free-video minutes; setting 60 stores absent.
    qint64 freeVideoLimit() const;
    void setFreeVideoLimit(qint64 minutes);
    /// The game prizes in force; setting the default stores absent.
    GameRewards effectiveGameRewards() const;
    void setEffectiveGameRewards(const GameRewards &rewards);

    /// Lays the catalogue over the default rules and validates them: throws PairingFailure
    /// "请检查家庭时区、观看时段、站点、心愿券张数和礼品库存。" for gifts, sites, prices, minutes,
    /// hours or prizes outside their limits.
    void validate() const;

    static RewardCatalog fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const RewardCatalog &) const = default;
};

} // namespace kivora
