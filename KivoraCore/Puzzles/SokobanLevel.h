#pragma once

#include "KivoraCore/Wallet/ComputerDifficulty.h"

#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace kivora {

/// A direction of a Sokoban step.
enum class SokobanDirection { up, down, left, right };

inline constexpr std::array<SokobanDirection, 4> allSokobanDirections{SokobanDirection::up, SokobanDirection::down,
                                                                      SokobanDirection::left, SokobanDirection::right};

/// One level of the fixed Sokoban table. Cells are numbered row × width + column, row 0 at
/// the top. Its JSON form is its id alone; decoding looks the id up in the table.
struct SokobanLevel {
    ComputerDifficulty difficulty = ComputerDifficulty::low;
    /// Counted from 1 within the difficulty.
    int number = 1;
    int width = 0;
    int height = 0;
    QSet<int> walls;
    QSet<int> goals;
    int initialPlayer = 0;
    QSet<int> initialBoxes;

    /// Builds a level from text rows: "#" wall, "." goal, "$" box, "@" player, else floor.
    SokobanLevel(ComputerDifficulty difficulty, int number, const QStringList &rows);
    SokobanLevel() = default;

    /// "low-1", "high-30"...
    QString id() const;
    /// "第 3 关".
    QString title() const;
    /// The next cell toward `direction`; none across the left or right edge, off the grid or
    /// on a wall.
    std::optional<int> neighbour(int cell, SokobanDirection direction) const;

    /// The 45 levels: low 1 to 5 (one box), medium 1 to 10 (two), high 1 to 30 (three).
    static const QList<SokobanLevel> &all();

    /// Throws DecodingError "未知的推箱子关卡 <id>" for an id the table lacks.
    static SokobanLevel fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const SokobanLevel &) const = default;
};

} // namespace kivora
