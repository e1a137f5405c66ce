/*
 * Turns a player's command into JSON and back. Reading goes through one JsonMembers view, which
 * checks each operand's type as it is fetched, so a wrong type throws before a Command is
 * returned. Operands stay 64-bit here and are narrowed only by squareOf.
 */
#include "junqi-rules/Command.h"

#include <limits>

namespace kivora {

using JunqiRules::JsonMembers;
using JunqiRules::JsonValue;

Command Command::fromJson(const JsonValue &json)
{
    const JsonMembers members(json);
    Command command;
    command.type = members.requiredString("type");
    command.id = members.optionalString("id");
    command.version = members.optionalInteger("version");
    command.from = members.optionalInteger("from");
    command.to = members.optionalInteger("to");
    command.random = members.optionalBool("random");
    command.accept = members.optionalBool("accept");
    command.promotion = members.optionalString("promotion");
    return command;
}

Command Command::fromJsonText(std::string_view text)
{
    // The parsed temporary lives until fromJson returns, and the command holds copies, so nothing
    // dangles.
    return fromJson(JsonValue::parse(text));
}

std::optional<int> Command::squareOf(const std::optional<int64_t> &square)
{
    // The range test must come before the cast: with a 32-bit int, 4294967301 would otherwise
    // become square 5.
    if (!square || *square < std::numeric_limits<int>::min() || *square > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*square);
}

JsonValue Command::toJson() const
{
    JsonValue::Object object{{"type", type}};
    if (id)
        object["id"] = *id;
    if (version)
        object["version"] = *version;
    if (from)
        object["from"] = *from;
    if (to)
        object["to"] = *to;
    if (random)
        object["random"] = *random;
    if (accept)
        object["accept"] = *accept;
    if (promotion)
        object["promotion"] = *promotion;
    return object;
}

} // namespace kivora
