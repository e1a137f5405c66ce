#pragma once

#include "junqi-rules/JsonValue.h"
#include "junqi-rules/Side.h"

#include <array>
#include <map>
#include <optional>
#include <string>

namespace kivora::JunqiRules {

/// The twelve piece kinds; the declaration order is the combat rank and the layout order.
enum class Kind { flag, mine, bomb, engineer, platoon, company, battalion, regiment, brigade, division, general, marshal };

constexpr std::array<Kind, 12> allKinds{Kind::flag, Kind::mine, Kind::bomb, Kind::engineer, Kind::platoon,
    Kind::company, Kind::battalion, Kind::regiment, Kind::brigade, Kind::division, Kind::general, Kind::marshal};

/// How many pieces of the kind one side lays out (25 in all).
int countOf(Kind kind);
std::string rawValue(Kind kind);
std::optional<Kind> kindFromRaw(std::string_view raw);

struct Piece {
    Side side = Side::red;
    Kind kind = Kind::flag;

    bool operator==(const Piece &) const = default;

    /// {"side": "blue", "kind": "engineer"}; both keys required.
    static Piece fromJson(const JsonValue &json);
    JsonValue toJson() const;
};

/// Position (0 to 59) → piece; a position without an entry is empty.
using Board = std::map<int, Piece>;

JsonValue boardToJson(const Board &board);
/// Keys must be positions 0 to 59 in decimal.
Board boardFromJson(const JsonValue &json);
Side sideFromJson(const JsonValue &json);

} // namespace kivora::JunqiRules
