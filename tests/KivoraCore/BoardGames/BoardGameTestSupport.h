#pragma once

// Small helpers shared by the board-game engine tests.

#include "junqi-rules/Command.h"
#include "junqi-rules/GameError.h"

#include <QString>
#include <QTest>

#include <random>

namespace kivora::test {

inline Command boardCommand(const std::string &type, std::optional<int64_t> from = std::nullopt,
                            std::optional<int64_t> to = std::nullopt)
{
    Command command;
    command.type = type;
    command.from = from;
    command.to = to;
    return command;
}

inline Command answerCommand(bool accept)
{
    Command command = boardCommand("answer");
    command.accept = accept;
    return command;
}

/// The message of the GameError that `action` throws, or "" when it throws none.
template <class Action>
QString gameErrorOf(Action &&action)
{
    try {
        action();
    } catch (const GameError &error) {
        return QString::fromStdString(error.message());
    }
    return QString();
}

/// The seeded generator of the property tests: the seed is printed on failure by the caller.
inline std::mt19937 &propertyRandom()
{
    static std::mt19937 generator(20261216);
    return generator;
}

inline int propertyPick(int count)
{
    return std::uniform_int_distribution<int>(0, count - 1)(propertyRandom());
}

} // namespace kivora::test
