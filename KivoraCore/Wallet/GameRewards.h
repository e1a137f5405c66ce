#pragma once

#include <QJsonValue>
#include <QMap>
#include <QString>

namespace kivora {

/// The prize setting of one game.
struct GamePrize {
    /// Whether wins of this game earn tickets.
    bool enabled = false;
    /// Tickets for a win at medium difficulty.
    qint64 medium = 0;
    /// Tickets for a win at high difficulty.
    qint64 high = 0;

    static GamePrize fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const GamePrize &) const = default;
};

/// The game prizes of the rules. A default-made value is what absent game rewards stand
/// for: a daily limit of 5 and no prizes.
struct GameRewards {
    static constexpr qint64 defaultDailyLimit = 5;

    /// Most tickets from game wins in one family day.
    qint64 dailyLimit = defaultDailyLimit;
    /// The prize of each game, keyed by the game's id word.
    QMap<QString, GamePrize> games;

    bool isDefault() const { return dailyLimit == defaultDailyLimit && games.isEmpty(); }

    static GameRewards fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const GameRewards &) const = default;
};

} // namespace kivora
