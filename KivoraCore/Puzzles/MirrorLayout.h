#pragma once

#include "KivoraCore/Wallet/ComputerDifficulty.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

namespace kivora {

/// One mirror-light level: a square grid of tiles (cell = row × size + column). Tiles:
/// "." floor, "#" wall, "*" star, "^" ">" "v" "<" the lamp, "a" / "b" turnable mirrors
/// (slash / backslash while not turned), "P" / "Q" fixed splitters (slash / backslash).
struct MirrorLayout {
    /// The traced light: steps from cell to neighbouring cell in tracing order, and the stars reached.
    struct Beam {
        QList<std::pair<int, int>> segments;
        QSet<int> litStars;
    };

    int size = 0;
    QString tiles;
    /// The first lamp cell in reading order.
    int lamp = 0;
    /// The stars.
    QSet<int> goals;

    /// Joins `rows` (each `rows.size()` characters) into a layout.
    explicit MirrorLayout(const QStringList &rows);
    MirrorLayout() = default;

    /// The levels of a difficulty: 5 at low (4 × 4), 10 at medium (5 × 5), 30 at high (6 × 6,
    /// then 7 × 7 from level 16). Built once.
    static const QList<MirrorLayout> &levels(ComputerDifficulty difficulty);

    /// True for a cell inside the grid holding "a" or "b".
    bool canRotate(int cell) const;
    /// The slant of the mirror or splitter at `cell`: slash for "a" and "P" unless turned,
    /// for the others when turned.
    bool isSlash(int cell, const QSet<int> &flipped) const;
    /// Follows the lamp's light through the grid with `flipped` mirrors turned; each
    /// (cell, direction) is followed once, which ends every loop.
    Beam trace(const QSet<int> &flipped) const;
};

} // namespace kivora
