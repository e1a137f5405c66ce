#pragma once

#include <stdexcept>
#include <string>

namespace kivora {

/// The one error of every board-game engine and of the seat requests: one Chinese sentence,
/// shown to the player unchanged. `what()` is the message in UTF-8.
class GameError : public std::runtime_error {
public:
    explicit GameError(const std::string &message) : std::runtime_error(message) {}

    std::string message() const { return what(); }
};

namespace JunqiRules {

/// Throws GameError(message) unless `condition` holds.
inline void ensure(bool condition, const char *message)
{
    if (!condition)
        throw GameError(message);
}

} // namespace JunqiRules

} // namespace kivora
