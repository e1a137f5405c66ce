#pragma once

// Solutions the game tests play: the fewest Sokoban steps of a level (breadth-first search
// over single steps) and the filled grid of a Sudoku (backtracking).

#include "KivoraCore/Puzzles/SokobanGame.h"
#include "KivoraCore/Puzzles/SudokuGame.h"

#include <QHash>
#include <QList>
#include <QQueue>

#include <algorithm>

namespace kivora::testing {

/// The directions of a shortest solution of `level`; empty when none exists.
inline QList<SokobanDirection> solveSokoban(const SokobanLevel &level)
{
    auto keyOf = [](const SokobanGame &game) {
        QList<int> boxes(game.boxes.begin(), game.boxes.end());
        std::sort(boxes.begin(), boxes.end());
        QString key = QString::number(game.player);
        for (int box : boxes)
            key += u',' + QString::number(box);
        return key;
    };
    struct Node {
        SokobanGame game;
        int parent;
        SokobanDirection direction;
    };
    QList<Node> nodes{{SokobanGame::fresh(level), -1, SokobanDirection::up}};
    QHash<QString, int> seen{{keyOf(nodes[0].game), 0}};
    for (int index = 0; index < nodes.size(); ++index) {
        if (nodes[index].game.isSolved()) {
            QList<SokobanDirection> path;
            for (int at = index; nodes[at].parent >= 0; at = nodes[at].parent)
                path.prepend(nodes[at].direction);
            return path;
        }
        for (SokobanDirection direction : allSokobanDirections) {
            SokobanGame next = nodes[index].game;
            next.history.clear();
            if (!next.move(direction))
                continue;
            const QString key = keyOf(next);
            if (seen.contains(key))
                continue;
            seen.insert(key, int(nodes.size()));
            nodes.append({next, index, direction});
        }
    }
    return {};
}

/// The grid of `clues` filled without repetitions (the clues' one solution).
inline QList<int> solveSudoku(QList<int> grid)
{
    auto allowed = [&grid](int index, int digit) {
        for (const QList<int> &unit : SudokuGame::units()) {
            if (!unit.contains(index))
                continue;
            for (int other : unit) {
                if (other != index && grid[other] == digit)
                    return false;
            }
        }
        return true;
    };
    std::function<bool()> fill = [&]() {
        const qsizetype empty = grid.indexOf(0);
        if (empty < 0)
            return true;
        for (int digit = 1; digit <= 9; ++digit) {
            if (!allowed(int(empty), digit))
                continue;
            grid[empty] = digit;
            if (fill())
                return true;
        }
        grid[empty] = 0;
        return false;
    };
    fill();
    return grid;
}

} // namespace kivora::testing
