#pragma once

#include "KivoraCore/Wallet/GameRewards.h"

#include <optional>

namespace kivora::RewardDefaults {

// Two optional fields of the rules and the catalogue stand for a default when absent, and
// the default is always stored as absent, so untouched and reset settings compare and
// encode alike.

inline constexpr qint64 freeVideoLimitMinutes = 60;

inline qint64 freeVideoLimit(const std::optional<qint64> &stored)
{
    return stored.value_or(freeVideoLimitMinutes);
}

inline std::optional<qint64> storedFreeVideoLimit(qint64 minutes)
{
    return minutes == freeVideoLimitMinutes ? std::nullopt : std::optional<qint64>(minutes);
}

inline GameRewards gameRewards(const std::optional<GameRewards> &stored)
{
    return stored.value_or(GameRewards());
}

inline std::optional<GameRewards> storedGameRewards(const GameRewards &rewards)
{
    return rewards.isDefault() ? std::nullopt : std::optional<GameRewards>(rewards);
}

} // namespace kivora::RewardDefaults
