#include "KivoraCore/Puzzles/PuzzleRandom.h"

#include <QRandomGenerator>

#include <limits>

namespace kivora::PuzzleRandom {

int index(int bound)
{
    const quint32 range = quint32(bound);
    // The largest multiple of `range` that fits: draws at or above it would favour low indices.
    const quint32 limit = std::numeric_limits<quint32>::max() - std::numeric_limits<quint32>::max() % range;
    quint32 draw = 0;
    do {
        draw = QRandomGenerator::system()->generate();
    } while (draw >= limit);
    return int(draw % range);
}

} // namespace kivora::PuzzleRandom
