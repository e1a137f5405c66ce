#pragma once

#include "KivoraCore/Puzzles/LogicGameKind.h"
#include "KivoraCore/Puzzles/LogicMove.h"
#include "KivoraCore/Puzzles/LogicPuzzleState.h"
#include "KivoraCore/Wallet/ComputerDifficulty.h"
#include "KivoraCore/Wallet/GameRewardResult.h"

#include <QJsonValue>
#include <QList>
#include <QUuid>

#include <optional>

namespace kivora {

/// One game of one level of a logic puzzle: the puzzle in play, the prize once the store
/// settled a win, and the number of accepted moves. Saved under
/// "logic.<kind>.<difficulty>.<level>" (TrainingStoreLogic.cpp). Pure rules: no storage.
struct LogicRound {
    /// New for every new or restarted round.
    QUuid id;
    LogicGameKind kind = LogicGameKind::seating;
    ComputerDifficulty difficulty = ComputerDifficulty::low;
    /// From 1 to the kind's level count at the difficulty.
    int level = 1;
    /// Always of the round's kind.
    LogicPuzzleState state;
    std::optional<GameRewardResult> prize;
    int revision = 0;

    /// A new round with the fresh puzzle of the level; a new fruit code differs from
    /// `avoiding`. The level must lie within the kind's table.
    LogicRound(LogicGameKind kind, ComputerDifficulty difficulty, int level,
               const std::optional<QList<int>> &avoiding = std::nullopt);

    /// "logic.<kind>.<difficulty>.<level>", e.g. "logic.mirrors.high.12".
    static QString storageKey(LogicGameKind kind, ComputerDifficulty difficulty, int level);
    QString storageKey() const { return storageKey(kind, difficulty, level); }

    /// Applies one move; false (the round untouched) when refused. `restart` always makes a
    /// new round; other moves are refused once a prize is settled or when they belong to
    /// another kind. Never changes the revision.
    bool apply(const LogicMove &move);
    /// Whether the puzzle is solved now (seats only after the check, mirrors only with the
    /// light on).
    bool isSolved() const;

    /// Throws DecodingError for missing keys, unknown words, a state of another kind than
    /// the round's, a level outside the table, or a puzzle that does not fit its level.
    static LogicRound fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const LogicRound &) const = default;

private:
    LogicRound() = default;
};

} // namespace kivora
