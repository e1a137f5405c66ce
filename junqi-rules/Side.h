#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kivora {

/// The two sides of Junqi and of Jungle.
enum class Side { red, blue };

constexpr std::array<Side, 2> allSides{Side::red, Side::blue};

constexpr Side opponentOf(Side side) { return side == Side::red ? Side::blue : Side::red; }
/// "red" or "blue".
std::string rawValue(Side side);
/// "红方" or "蓝方".
std::string titleOf(Side side);
std::optional<Side> sideFromRaw(std::string_view raw);

} // namespace kivora
