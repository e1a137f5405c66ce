/*
 * Converts kinds, pieces and boards to and from JSON, and holds the tables of names and counts
 * that are looked up by Kind. Decoding is strict: an unknown kind or side, or a position outside
 * the board, throws JsonDecodingError. A decoded board therefore holds only positions 0 to 59,
 * which the graph code can use as indexes.
 */
#include "junqi-rules/JunqiPiece.h"

#include <charconv>

namespace kivora::JunqiRules {

namespace {

constexpr const char *junqiKindNames[12] = {"flag", "mine", "bomb", "engineer", "platoon", "company",
    "battalion", "regiment", "brigade", "division", "general", "marshal"};
// Same order as Kind, since countOf indexes by the enum value. The sum of 25 equals the 30
// positions of a half minus its 5 camps, so Rules::layout fills every slot.
constexpr int junqiKindCounts[12] = {1, 3, 2, 3, 3, 3, 2, 2, 2, 2, 1, 1};

} // namespace

int countOf(Kind kind)
{
    return junqiKindCounts[int(kind)];
}

std::string rawValue(Kind kind)
{
    return junqiKindNames[int(kind)];
}

std::optional<Kind> kindFromRaw(std::string_view raw)
{
    for (int index = 0; index < 12; ++index) {
        if (raw == junqiKindNames[index])
            return Kind(index);
    }
    return std::nullopt;
}

Side sideFromJson(const JsonValue &json)
{
    const std::optional<Side> side = json.isString() ? sideFromRaw(json.toString()) : std::nullopt;
    if (!side)
        throw JsonDecodingError("Expected \"red\" or \"blue\".");
    return *side;
}

Piece Piece::fromJson(const JsonValue &json)
{
    const JsonMembers members(json);
    const std::optional<Kind> kind = kindFromRaw(members.requiredString("kind"));
    if (!kind)
        throw JsonDecodingError("Unknown piece kind \"" + members.requiredString("kind") + "\".");
    return {sideFromJson(members.required("side")), *kind};
}

JsonValue Piece::toJson() const
{
    return JsonValue::Object{{"side", kivora::rawValue(side)}, {"kind", JunqiRules::rawValue(kind)}};
}

JsonValue boardToJson(const Board &board)
{
    JsonValue::Object object;
    for (const auto &[position, piece] : board)
        object[std::to_string(position)] = piece.toJson();
    return object;
}

Board boardFromJson(const JsonValue &json)
{
    if (!json.isObject())
        throw JsonDecodingError("Expected a board object.");
    Board board;
    for (const auto &[key, value] : json.toObject()) {
        int position = -1;
        const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), position);
        // from_chars stops at the first character it can't use, so the end check refuses "7x",
        // where position is already 7. An empty key gives an error, and "60" fails the range.
        if (error != std::errc() || end != key.data() + key.size() || position < 0 || position > 59)
            throw JsonDecodingError("Board position \"" + key + "\" is not 0 to 59.");
        board[position] = Piece::fromJson(value);
    }
    return board;
}

} // namespace kivora::JunqiRules
