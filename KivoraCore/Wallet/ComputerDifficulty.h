#pragma once

#include "KivoraCore/Foundation/JsonCoding.h"

#include <array>

namespace kivora {

/// Difficulty of a game level or of the computer opponent.
enum class ComputerDifficulty { low, medium, high };

constexpr auto jsonRawValues(ComputerDifficulty)
{
    using D = ComputerDifficulty;
    return Json::rawValues<D>({{D::low, "low"}, {D::medium, "medium"}, {D::high, "high"}});
}

/// Every difficulty, easiest first.
inline constexpr std::array<ComputerDifficulty, 3> allComputerDifficulties{
    ComputerDifficulty::low, ComputerDifficulty::medium, ComputerDifficulty::high};

} // namespace kivora
