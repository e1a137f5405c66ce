#pragma once

#include "KivoraCore/Wallet/ComputerDifficulty.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kivora {

/// One nonogram level: a named picture on a square grid (cell = row × size + column) with
/// the clues derived from it.
struct NonogramLayout {
    /// The picture's Chinese name.
    QString motif;
    int size = 0;
    /// Run lengths of each row, left to right; [0] for a row without ink.
    QList<QList<int>> rowClues;
    /// Run lengths of each column, top to bottom.
    QList<QList<int>> columnClues;
    /// The solution, row-major; true for an inked cell.
    QList<bool> pattern;

    /// The picture as rows of text, "#" for ink.
    NonogramLayout(const QString &motif, const QStringList &rows);
    NonogramLayout() = default;

    /// Six motifs per difficulty: 5 × 5 at low, 8 × 8 at medium, 10 × 10 at high. Built once.
    static const QList<NonogramLayout> &levels(ComputerDifficulty difficulty);

    /// The lengths of the runs of true in `line`, in order; [0] when there is none.
    static QList<int> clue(const QList<bool> &line);
};

} // namespace kivora
