/*
 * Turns a side into its raw word or Chinese title, and an exact, case-sensitive raw word back into
 * a side.
 */
#include "junqi-rules/Side.h"

namespace kivora {

std::string rawValue(Side side)
{
    return side == Side::red ? "red" : "blue";
}

std::string titleOf(Side side)
{
    return side == Side::red ? "红方" : "蓝方";
}

std::optional<Side> sideFromRaw(std::string_view raw)
{
    if (raw == "red")
        return Side::red;
    if (raw == "blue")
        return Side::blue;
    return std::nullopt;
}

} // namespace kivora
