#pragma once

#include "KivoraCore/Puzzles/SokobanLevel.h"
#include "KivoraCore/Wallet/GameRewardResult.h"

#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QUuid>

#include <optional>
#include <utility>

namespace kivora {

/// What the child asks of a Sokoban game; never stored.
struct SokobanAction {
    enum class Kind { move, undo, restart };

    Kind kind = Kind::undo;
    SokobanDirection direction = SokobanDirection::up;

    static SokobanAction move(SokobanDirection direction) { return {Kind::move, direction}; }
    static SokobanAction undo() { return {Kind::undo, SokobanDirection::up}; }
    static SokobanAction restart() { return {Kind::restart, SokobanDirection::up}; }
};

/// One play-through of a Sokoban level, saved under "sokoban.game.<level id>". Changed only
/// by the store (TrainingStoreSokoban.cpp) through the operations below.
struct SokobanGame {
    /// The undo record of one step.
    struct Step {
        int previousPlayer = 0;
        /// Where the step pushed a box; none when no box moved.
        std::optional<int> pushedBoxTo;

        static Step fromJson(const QJsonValue &value);
        QJsonValue toJson() const;
        bool operator==(const Step &) const = default;
    };

    /// New whenever the level starts afresh.
    QUuid id;
    SokobanLevel level;
    int player = 0;
    QSet<int> boxes;
    /// The wallet's answer when a step solved the level; the game is then finished.
    std::optional<GameRewardResult> prize;
    /// The fewest steps of a solution of this level; survives restarts.
    std::optional<int> bestSteps;
    int revision = 0;
    /// Oldest first.
    QList<Step> history;

    /// The level from its start, with a new id and revision 0.
    static SokobanGame fresh(const SokobanLevel &level, std::optional<int> bestSteps = std::nullopt);

    int steps() const { return int(history.size()); }
    int boxesOnGoals() const { return int((boxes & level.goals).size()); }
    bool isSolved() const { return boxes == level.goals; }
    /// The direction of the last step and whether it pushed a box; none before the first.
    std::optional<std::pair<SokobanDirection, bool>> lastMove() const;

    /// One step toward `direction`, pushing a box ahead when the cell beyond it is free;
    /// false (nothing changes) once solved, into a wall or edge, or against a blocked box.
    bool move(SokobanDirection direction);
    /// Takes back the last step and clears the prize; false without history.
    bool undo();
    /// Whether the history, played from the level's start, is a run of legal steps that
    /// ends where the player and the boxes stand now, with a prize only when solved.
    bool replaysFromStart() const;

    /// Throws DecodingError for missing keys, an unknown level, or boxes, player and history
    /// that do not fit the level (a damaged save).
    static SokobanGame fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const SokobanGame &) const = default;
};

} // namespace kivora
