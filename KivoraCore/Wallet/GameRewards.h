#pragma once

#include "KivoraCore/Foundation/Date.h"

#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringView>

namespace kivora {

class Database;
class MiniGameKind;
struct GameRewardResult;
enum class ComputerDifficulty;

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
    /// The reason of an offer cut by the daily limit.
    static constexpr QStringView dailyLimitReason{u"已达小游戏每日上限"};

    /// Most tickets from game wins in one family day.
    qint64 dailyLimit = defaultDailyLimit;
    /// The prize of each game, keyed by the game's id word.
    QMap<QString, GamePrize> games;

    bool isDefault() const { return dailyLimit == defaultDailyLimit && games.isEmpty(); }

    // The prize of one game, through its id word. `games` holds only the prizes that differ
    // from their game's default, so untouched and reset prizes compare and encode alike.

    /// The game's entry, or its default prize.
    GamePrize prize(const MiniGameKind &kind) const;
    /// Removes the game's entry when `prize` is its default, else sets the entry.
    void setPrize(const MiniGameKind &kind, const GamePrize &prize);
    /// Enabled, with the game's own medium and high prizes.
    static GamePrize defaultPrize(const MiniGameKind &kind);

    // Prizes of game wins in a child's training database (see GameRewardsLedger.cpp). Both
    // run inside the caller's transaction and throw what their reads and the append throw.

    /// What a win of `kind` at `difficulty` would earn at `date`: the prize for the
    /// difficulty, cut to what the family day's game-win limit leaves; 0 with the reason
    /// when the ledger awaits recovery, at low difficulty, with the prize switched off,
    /// without the family's rules on a family-managed profile, or on a clock-frozen day.
    /// Writes nothing.
    static GameRewardResult prizeOffer(const MiniGameKind &kind, ComputerDifficulty difficulty, Date date,
                                       Database &database);
    /// Settles the first win of a level: appends one "game_win:" event with the offer made
    /// now (also of 0 tickets, which uses the level up) and returns the offer; a level won
    /// before returns 0 "本关已通关" and writes nothing.
    static GameRewardResult grantWin(const MiniGameKind &kind, ComputerDifficulty difficulty, qint64 level,
                                     Database &database);

    /// The quote shown before a level is won: 0 "本关已通关" when its "game_win:" event
    /// exists, else the prize offer at `date`. Writes nothing.
    static GameRewardResult levelQuote(const MiniGameKind &kind, ComputerDifficulty difficulty, qint64 level,
                                       Date date, Database &database);
    /// Books a game win that names its own event: one "gameWin" event with `id`, `stars`
    /// tickets and `note`, dated `now` on its family day under the rules in force. Used by
    /// games that pay each puzzle or round once (a Sudoku, a fruit code, a letter-rain round).
    static void appendWin(const QString &id, qint64 stars, const QString &note, Date now, Database &database);

    /// The offer line: `prefix` + "可得 N 张心愿券", then " · 今日剩余额度" for a partial prize
    /// under the daily limit, else " · " + the reason when there is one.
    static QString offerText(const QString &prefix, qint64 amount, const QString &reason);
    /// The line after a win: "本局获得 N 张心愿券", then " · " + the reason when there is one.
    static QString resultText(qint64 amount, const QString &reason);

    static GameRewards fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const GameRewards &) const = default;
};

} // namespace kivora
