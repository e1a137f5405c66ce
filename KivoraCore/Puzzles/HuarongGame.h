#pragma once

#include "KivoraCore/Puzzles/HuarongLevel.h"
#include "KivoraCore/Puzzles/HuarongPiece.h"
#include "KivoraCore/Wallet/GameRewardResult.h"

#include <QJsonValue>
#include <QList>
#include <QUuid>

#include <array>
#include <optional>

namespace kivora {

/// One saved game of one Huarong level on the board of 4 columns and 5 rows (cell = row × 4
/// + column). Changed only by the store (see TrainingStoreHuarong.cpp), through the moves
/// below; every move keeps the ten footprints inside the board and apart.
struct HuarongGame {
    static constexpr int columns = 4;
    static constexpr int rows = 5;
    /// Cao Cao's anchor on the exit in the middle of the bottom edge.
    static constexpr int exitAnchor = 13;

    /// The undo record of one single-cell move.
    struct Step {
        HuarongPiece piece = HuarongPiece::caoCao;
        /// The piece's anchor before the move.
        int previous = 0;

        static Step fromJson(const QJsonValue &value);
        QJsonValue toJson() const;
        bool operator==(const Step &) const = default;
    };

    /// New for every fresh start of the level.
    QUuid id;
    HuarongLevel level;
    /// The win settlement while the game stands solved after the winning slide.
    std::optional<GameRewardResult> prize;
    /// The fewest steps of any solve of this level; survives restarts.
    std::optional<int> bestSteps;
    /// Raised by one with every applied action.
    int revision = 0;
    /// The top-left cell of each piece, by raw value.
    std::array<int, 10> anchors{};
    /// One entry per single-cell move, oldest first.
    QList<Step> history;

    /// A game of `level` from its starting layout, with a new id and revision 0.
    static HuarongGame fresh(const HuarongLevel &level, std::optional<int> bestSteps = std::nullopt);

    int steps() const { return int(history.size()); }
    int anchor(HuarongPiece piece) const { return anchors[size_t(piece)]; }
    bool isSolved() const { return anchors[0] == exitAnchor; }

    /// How many cells `piece` can slide toward `direction` without leaving the board or
    /// meeting another piece; Cao Cao stops at the exit; 0 once solved.
    int slideDistance(HuarongPiece piece, HuarongDirection direction) const;
    /// Slides `piece` by the smaller of `cells` and the slide distance, one step per cell;
    /// returns the cells moved (0: nothing changed).
    int slide(HuarongPiece piece, HuarongDirection direction, int cells);
    /// Takes back the last single-cell move and clears the prize; false without history.
    bool undo();
    /// Whether the history, played from the level's starting layout, is a run of legal
    /// single-cell moves that ends in the anchors held now, with a prize only when solved.
    bool replaysFromStart() const;

    /// Occupied cells as a 20-bit mask, leaving out `except`.
    quint32 occupancy(std::optional<HuarongPiece> except = std::nullopt) const;
    /// The cells `piece` covers at `anchor`.
    static quint32 footprint(HuarongPiece piece, int anchor);

    /// Throws DecodingError for missing keys, an unknown level, and anchors or steps that
    /// no game can hold (wrong count, pieces off the board or overlapping, a history that
    /// does not replay from the level's start).
    static HuarongGame fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const HuarongGame &) const = default;
};

} // namespace kivora
