#pragma once

#include "junqi-rules/JsonValue.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kivora {

/// A player's command in any of the seven board games: the action word and its optional
/// operands. Engines read only the operands their command types need.
///
///   {"type": "move", "version": 7, "from": 31, "to": 26, "id": "a1"}
struct Command {
    std::string type;
    std::optional<std::string> id{};
    std::optional<int64_t> version{};
    std::optional<int64_t> from{};
    std::optional<int64_t> to{};
    std::optional<bool> random{};
    std::optional<bool> accept{};
    std::optional<std::string> promotion{};

    bool operator==(const Command &) const = default;

    /// Only "type" is required; null reads as absent, unknown keys are ignored, a member of
    /// the wrong JSON type throws JunqiRules::JsonDecodingError.
    static Command fromJson(const JunqiRules::JsonValue &json);
    static Command fromJsonText(std::string_view text);
    /// "type" always, absent operands left out.
    JunqiRules::JsonValue toJson() const;
    /// The operand `square` (`from`, `to`) as a board index; none when absent or past what an
    /// int holds, so that a peer's huge number never wraps onto a square of the board.
    static std::optional<int> squareOf(const std::optional<int64_t> &square);
};

} // namespace kivora
