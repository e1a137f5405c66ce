/*
 * Computes the layout of a nonogram board and the pure rules of its input. The constructor fits
 * the clue bands and grid into the square, and the cell side it finds is then used to map points
 * to cells and cells to rectangles. Strokes build on that mapping, while the static helpers work
 * on marks and indices alone. Cell indices run row by row from 0.
 */
#include "Kivora/LogicGames/NonogramBoardGeometry.h"

#include <Qt>

#include <algorithm>
#include <cmath>

namespace kivora {

namespace {

qsizetype longestClue(const QList<QList<int>> &clues)
{
    if (clues.isEmpty())
        return 1;
    qsizetype longest = 0;
    for (const QList<int> &clue : clues)
        longest = std::max(longest, clue.size());
    return longest;
}

int nonogramSign(int value)
{
    return (value > 0) - (value < 0);
}

} // namespace

NonogramBoardGeometry::NonogramBoardGeometry(const NonogramLayout &layout, double side) : n(layout.size)
{
    // Each clue number takes a fixed share of a cell, plus a margin. With at most 3 numbers per
    // line, a is 3 * 0.52 + 0.45 = 2.01 and b is 3 * 0.58 + 0.42 = 2.16.
    a = double(longestClue(layout.rowClues)) * 0.52 + 0.45;
    b = double(longestClue(layout.columnClues)) * 0.58 + 0.42;
    // Leaves c at 0 and the rectangles empty, which the other methods and the callers test as "no
    // room".
    if (n <= 0 || side <= 0)
        return;
    // The tighter direction decides. For side 400, n 5, a 2.01 and b 2.16, the width allows about
    // 44.2 and the height about 45.3, so c is about 44.2.
    c = std::min(0.775 * side / (n + a), 0.81 * side / (n + b));
    const double mx = (side - (n + a) * c) / 2;
    const double my = (side - (n + b) * c) / 2;
    grid = QRectF(mx + a * c, my + b * c, n * c, n * c);
    rowBand = QRectF(grid.left() - a * c, grid.top(), a * c, grid.height());
    columnBand = QRectF(grid.left(), grid.top() - b * c, grid.width(), b * c);
}

int NonogramBoardGeometry::cellIndex(QPointF point) const
{
    if (c <= 0)
        return 0;
    // A positive c implies a positive n, so the clamp range is valid here.
    const int column = std::clamp(int(std::floor(point.x() / c)), 0, n - 1);
    const int row = std::clamp(int(std::floor(point.y() / c)), 0, n - 1);
    return row * n + column;
}

QRectF NonogramBoardGeometry::cellRect(int index) const
{
    return QRectF(grid.left() + (index % n) * c, grid.top() + (index / n) * c, c, c);
}

std::optional<QList<int>> NonogramBoardGeometry::strokeCells(QPointF start, QPointF current, QSizeF translation) const
{
    if (c <= 0)
        return std::nullopt;
    const int s = cellIndex(start);
    const int e = cellIndex(current);
    const int dc = e % n - s % n;
    const int dr = e / n - s / n;
    const bool horizontal = std::abs(translation.width()) >= std::abs(translation.height());
    const int count = horizontal ? std::abs(dc) : std::abs(dr);
    // One row down is n indices further. With n 5, a mostly vertical drag from cell 6 to cell 18
    // has dr 2 and step 5, giving 6, 11, 16; the column drift is ignored. Without movement the
    // count is 0 and the start cell alone remains.
    const int step = horizontal ? nonogramSign(dc) : nonogramSign(dr) * n;
    QList<int> cells;
    for (int i = 0; i <= count; ++i)
        cells.append(s + i * step);
    return cells;
}

NonogramMark NonogramBoardGeometry::markStartingAt(const QList<NonogramMark> &cells, int index, NonogramMark tool)
{
    return index >= 0 && index < cells.size() && cells.at(index) == tool ? NonogramMark::blank : tool;
}

bool NonogramBoardGeometry::isLineDone(const QList<NonogramMark> &line, const QList<int> &clue)
{
    if (clue == QList<int>{0})
        return std::all_of(line.begin(), line.end(), [](NonogramMark mark) { return mark == NonogramMark::cross; });
    QList<bool> filled;
    for (NonogramMark mark : line)
        filled.append(mark == NonogramMark::ink);
    return NonogramLayout::clue(filled) == clue;
}

std::optional<int> NonogramBoardGeometry::movedCursor(int cursor, int n, int key)
{
    // Needs a positive n, since it divides by it.
    const int rowStart = cursor / n * n;
    const int column = cursor % n;
    switch (key) {
    case Qt::Key_Left:
        return rowStart + std::max(column - 1, 0);
    case Qt::Key_Right:
        return rowStart + std::min(column + 1, n - 1);
    case Qt::Key_Up:
        return cursor >= n ? cursor - n : cursor;
    case Qt::Key_Down:
        return cursor + n < n * n ? cursor + n : cursor;
    default:
        return std::nullopt;
    }
}

} // namespace kivora
