#pragma once

#include "KivoraCore/Foundation/JsonCoding.h"

#include <QString>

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

/// The one-character label of a difficulty: "低", "中" or "高".
inline QString difficultyLabel(ComputerDifficulty difficulty)
{
    switch (difficulty) {
    case ComputerDifficulty::low:
        return QStringLiteral("低");
    case ComputerDifficulty::medium:
        return QStringLiteral("中");
    case ComputerDifficulty::high:
        break;
    }
    return QStringLiteral("高");
}

/// The id of a game level: the difficulty word, "-" and the level number ("medium-7").
inline QString levelID(ComputerDifficulty difficulty, qint64 number)
{
    return Json::encode(difficulty).toString() + u'-' + QString::number(number);
}

} // namespace kivora
