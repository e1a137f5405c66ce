#pragma once

#include <QList>

#include <utility>

namespace kivora::PuzzleRandom {

/// A uniform index in [0, bound) from the system's secure random source, drawn by
/// rejection so that no index is favoured. `bound` must be at least 1.
int index(int bound);

/// Shuffles `items` uniformly (Fisher–Yates, each position swapped with one at or after it).
template <class T>
void shuffle(QList<T> &items)
{
    for (qsizetype i = 0; i + 1 < items.size(); ++i) {
        const qsizetype j = i + index(int(items.size() - i));
        std::swap(items[i], items[j]);
    }
}

} // namespace kivora::PuzzleRandom
