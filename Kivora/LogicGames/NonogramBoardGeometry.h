#pragma once

#include "KivoraCore/Puzzles/NonogramLayout.h"
#include "KivoraCore/Puzzles/NonogramPuzzle.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace kivora {

/// Where the nonogram board draws its parts in a square picture of side S: the row-clue
/// band left of the grid, the column-clue band above it and the grid of n × n cells of
/// side c, centred with margins, and the stroke a drag paints. Pure geometry.
struct NonogramBoardGeometry {
    int n = 0;
    /// Widths of the row-clue band and height of the column-clue band, in cells.
    double a = 0;
    double b = 0;
    /// Cell side in points; 0 for a picture without room.
    double c = 0;
    QRectF grid;
    QRectF rowBand;
    QRectF columnBand;

    NonogramBoardGeometry(const NonogramLayout &layout, double side);

    /// The cell under `point` (in the grid's own coordinates); a point beyond the grid
    /// maps to the nearest edge cell.
    int cellIndex(QPointF point) const;
    /// The cell's rectangle in the picture.
    QRectF cellRect(int index) const;
    /// The cells of a drag from `start` to `current` (grid coordinates) that moved the
    /// pointer by `translation`: along the axis of the larger movement (a tie is
    /// horizontal), from the start cell to the pointer's column or row. None without room.
    std::optional<QList<int>> strokeCells(QPointF start, QPointF current, QSizeF translation) const;

    /// The mark a stroke from cell `index` sets with `tool`: blank when the cell already
    /// carries the tool's mark (clicking again erases), else the tool.
    static NonogramMark markStartingAt(const QList<NonogramMark> &cells, int index, NonogramMark tool);
    /// Whether a line's marks meet its clue: an empty line ([0]) only once every cell is
    /// crossed; any other once its inked runs equal the clue.
    static bool isLineDone(const QList<NonogramMark> &line, const QList<int> &clue);
    /// The cursor after an arrow key on an n × n grid (no wrapping); none for other keys.
    static std::optional<int> movedCursor(int cursor, int n, int key);
};

} // namespace kivora
