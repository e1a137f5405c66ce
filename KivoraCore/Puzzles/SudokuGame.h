#pragma once

#include "KivoraCore/Wallet/ComputerDifficulty.h"
#include "KivoraCore/Wallet/GameRewardResult.h"

#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

/// The child's one Sudoku: cells 0 to 80 row by row (index = row × 9 + column), 0 for an
/// empty cell. Stored under "sudoku"; changed only by the store (TrainingStoreSudoku.cpp).
struct SudokuGame {
    /// One puzzle; never changes.
    QUuid id;
    ComputerDifficulty difficulty = ComputerDifficulty::low;
    /// The given digits, 0 where the child fills in.
    QList<int> clues;
    /// The grid now; a clue cell always holds its clue.
    QList<int> cells;
    /// The wallet's answer at the entry that solved the puzzle; the game is then finished.
    std::optional<GameRewardResult> prize;

    /// A new puzzle of `difficulty`: one of its three table puzzles, disguised at random
    /// (digits relabelled, bands, stacks, rows and columns shuffled, maybe transposed).
    static SudokuGame random(ComputerDifficulty difficulty);
    /// The three puzzles of a difficulty as 81 digits each, in table order.
    static QList<QList<int>> table(ComputerDifficulty difficulty);

    /// The 27 units (row k, column k, box k for k = 0 to 8), cells in reading order.
    static const QList<QList<int>> &units();

    /// Cells holding 0.
    int remaining() const;
    /// Cells whose digit occurs again in one of their units.
    QSet<int> conflicts() const;
    bool isSolved() const { return remaining() == 0 && conflicts().isEmpty(); }
    /// Whether the game is one the rules can hold: 81 clues and cells of 0 to 9, every clue
    /// cell holding its clue, and a prize only on a solved grid.
    bool isWhole() const;

    static SudokuGame fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const SudokuGame &) const = default;
};

} // namespace kivora
