#pragma once

// Counts the Reversi positions reached in `depth` plies (perft), for the tests and the benchmark.

#include "KivoraCore/BoardGames/ReversiGame.h"

namespace kivora::test {

/// The leaves of the move tree under `position`; a finished game is one leaf.
inline qint64 reversiPerft(const ReversiGame::Position &position, int depth)
{
    if (!position.turn || depth == 0)
        return 1;
    qint64 nodes = 0;
    for (const int point : position.legal) {
        ReversiGame::Cells cells = position.cells;
        cells[point] = *position.turn;
        for (const int flipped : ReversiGame::flips(point, *position.turn, position.cells))
            cells[flipped] = *position.turn;
        nodes += reversiPerft(ReversiGame::settle(cells, ReversiGame::other(*position.turn)), depth - 1);
    }
    return nodes;
}

} // namespace kivora::test
