#pragma once

#include "KivoraCore/Wallet/ComputerDifficulty.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <array>

namespace kivora {

/// One level of Huarong: its place in the table and the starting anchor of every piece.
///
/// Its JSON form is its id alone; decoding looks the id up in the table, so a decoded level
/// always carries the table's anchors.
struct HuarongLevel {
    ComputerDifficulty difficulty = ComputerDifficulty::low;
    /// Counted from 1 within the difficulty.
    int number = 1;
    /// The top-left cell of each piece, by the piece's raw value.
    std::array<int, 10> anchors{};

    /// "low-1", "medium-7"...
    QString id() const;
    /// "第 3 关"; the last level is "第 30 关 · 横刀立马".
    QString title() const;

    /// The 45 levels: low 1 to 5, medium 1 to 10, high 1 to 30. Built once.
    static const QList<HuarongLevel> &all();

    /// Throws DecodingError "未知的华容道关卡 <id>" for an id the table lacks.
    static HuarongLevel fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const HuarongLevel &) const = default;
};

} // namespace kivora
