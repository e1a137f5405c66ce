/*
 * Holds the interaction state of a nonogram board and translates pointer, keyboard and
 * accessibility input into moves. A drag is kept as a provisional stroke laid over the committed
 * marks; ending it clears the stroke and emits one move, and the marks themselves change only when
 * a new round is set. Hover, cursor, focus and stroke compete for a single highlighted cell.
 * Setters stay silent when their value is unchanged.
 */
#include "Kivora/LogicGames/NonogramBoardModel.h"

#include <QStringList>

#include <utility>

namespace kivora {

namespace {

QString nonogramClueText(const QList<int> &clue)
{
    QStringList numbers;
    for (int number : clue)
        numbers.append(QString::number(number));
    return numbers.join(QStringLiteral("、"));
}

QString nonogramMarkName(NonogramMark mark)
{
    switch (mark) {
    case NonogramMark::ink:
        return QStringLiteral("已填");
    case NonogramMark::cross:
        return QStringLiteral("已标叉");
    case NonogramMark::blank:
        break;
    }
    return QStringLiteral("空白");
}

} // namespace

// Funnels the three kinds of change into one repaint signal, so a painter needs just one
// connection. A setter that emits two of them raises pictureChanged twice.
NonogramBoardModel::NonogramBoardModel(QObject *parent) : QObject(parent)
{
    connect(this, &NonogramBoardModel::roundChanged, this, &NonogramBoardModel::pictureChanged);
    connect(this, &NonogramBoardModel::geometryChanged, this, &NonogramBoardModel::pictureChanged);
    connect(this, &NonogramBoardModel::viewChanged, this, &NonogramBoardModel::pictureChanged);
}

void NonogramBoardModel::setRound(const LogicRoundValue &round)
{
    if (round == m_round)
        return;
    // Must be worked out before m_round is overwritten. It compares the layout pointers, so moving
    // to another layout object counts as a change even at the same n; the clue bands may differ
    // and shift the grid.
    const bool sizeChanged = round.nonogramLayout() != m_round.nonogramLayout();
    m_round = round;
    // A cursor from a larger board may lie past the end of the new one: cursor 30 is fine at size
    // 10 but returns to 0 at size 5.
    if (m_cursor >= size() * size())
        m_cursor = 0;
    emit roundChanged();
    if (sizeChanged)
        emit geometryChanged();
}

void NonogramBoardModel::setFinished(bool finished)
{
    if (finished == m_finished)
        return;
    m_finished = finished;
    // Drops a drag in progress, so its preview disappears and a later dragEnded() has nothing to
    // send.
    if (finished)
        m_stroke.reset();
    // Two signals are needed because finished notifies through roundChanged, while
    // highlightedCell, which also depends on it, notifies through viewChanged.
    emit roundChanged();
    emit viewChanged();
}

void NonogramBoardModel::setSide(double side)
{
    if (qFuzzyCompare(side, m_side))
        return;
    m_side = side;
    emit geometryChanged();
}

void NonogramBoardModel::setTool(int tool)
{
    // Clamped before the cast because QML can pass any int; values past cross become cross and
    // negative ones become 0.
    const NonogramMark mark = NonogramMark(qBound(0, tool, int(NonogramMark::cross)));
    if (mark == m_tool)
        return;
    m_tool = mark;
    emit viewChanged();
}

void NonogramBoardModel::setFocused(bool focused)
{
    if (focused == m_focused)
        return;
    m_focused = focused;
    emit viewChanged();
}

void NonogramBoardModel::changeView()
{
    emit viewChanged();
}

// The end of the current stroke wins over the hovered cell, and that wins over the keyboard
// cursor, which counts only with focus.
int NonogramBoardModel::highlightedCell() const
{
    if (m_finished)
        return -1;
    if (m_stroke && !m_stroke->indices.isEmpty())
        return m_stroke->indices.last();
    if (m_hover)
        return *m_hover;
    return m_focused ? m_cursor : -1;
}

const NonogramLayout &NonogramBoardModel::layout() const
{
    // Static, so the returned reference stays valid when there is no nonogram layout.
    static const NonogramLayout none;
    const NonogramLayout *layout = m_round.nonogramLayout();
    return layout ? *layout : none;
}

int NonogramBoardModel::size() const
{
    return layout().size;
}

QList<NonogramMark> NonogramBoardModel::cells() const
{
    const NonogramPuzzle *puzzle = m_round.puzzle<NonogramPuzzle>();
    // Marks that don't fit the layout are replaced by a blank board, so callers can rely on size *
    // size entries.
    if (!puzzle || puzzle->cells.size() != size() * size())
        return QList<NonogramMark>(size() * size(), NonogramMark::blank);
    return puzzle->cells;
}

QList<NonogramMark> NonogramBoardModel::workingCells() const
{
    QList<NonogramMark> working = cells();
    if (m_stroke) {
        for (int index : m_stroke->indices) {
            if (index >= 0 && index < working.size())
                working[index] = m_stroke->mark;
        }
    }
    return working;
}

bool NonogramBoardModel::isRowDone(const QList<NonogramMark> &cells, int row) const
{
    const int n = size();
    return NonogramBoardGeometry::isLineDone(cells.mid(row * n, n), layout().rowClues.value(row));
}

// Gathers the column by stepping a whole row at a time: at size 5, column 2 reads cells 2, 7, 12,
// 17 and 22.
bool NonogramBoardModel::isColumnDone(const QList<NonogramMark> &cells, int column) const
{
    const int n = size();
    QList<NonogramMark> line;
    for (int row = 0; row < n; ++row)
        line.append(cells.value(row * n + column));
    return NonogramBoardGeometry::isLineDone(line, layout().columnClues.value(column));
}

bool NonogramBoardModel::canUndo() const
{
    const NonogramPuzzle *puzzle = m_round.puzzle<NonogramPuzzle>();
    return puzzle && puzzle->canUndo();
}

QString NonogramBoardModel::completionText() const
{
    return QStringLiteral("《") + layout().motif + QStringLiteral("》已织成");
}

void NonogramBoardModel::dragChanged(double startX, double startY, double x, double y)
{
    if (m_finished)
        return;
    const NonogramBoardGeometry shape = geometry();
    const std::optional<QList<int>> indices =
        shape.strokeCells(QPointF(startX, startY), QPointF(x, y), QSizeF(x - startX, y - startY));
    if (!indices) {
        m_stroke.reset();
    } else {
        // Reads the committed marks, not the preview. This runs again on every pointer move, and
        // reading the preview would see the stroke's own mark and could flip between drawing and
        // erasing. Starting on an inked cell with the ink tool thus erases for the whole drag.
        const NonogramMark mark = NonogramBoardGeometry::markStartingAt(cells(), indices->first(), m_tool);
        m_stroke = Stroke{*indices, mark};
    }
    emit viewChanged();
}

void NonogramBoardModel::dragEnded()
{
    // Takes the stroke out before anything is emitted, so listeners to the signals below already
    // see the board without the preview.
    const std::optional<Stroke> stroke = std::exchange(m_stroke, std::nullopt);
    if (m_finished || !stroke || stroke->indices.isEmpty()) {
        emit viewChanged();
        return;
    }
    // Lets the keyboard carry on from where the pointer stopped.
    m_cursor = stroke->indices.last();
    m_focused = true;
    emit viewChanged();
    emit move(LogicMoveValue(LogicMove::weave(stroke->indices, stroke->mark)));
}

void NonogramBoardModel::dragCancelled()
{
    if (!m_stroke)
        return;
    m_stroke.reset();
    emit viewChanged();
}

void NonogramBoardModel::hoverMoved(double x, double y)
{
    const NonogramBoardGeometry shape = geometry();
    // Without room cellIndex() would answer 0 and highlight the first cell, so the hover is
    // cleared instead.
    setHover(shape.c > 0 ? std::optional<int>(shape.cellIndex(QPointF(x, y))) : std::nullopt);
}

void NonogramBoardModel::hoverLeft()
{
    setHover(std::nullopt);
}

void NonogramBoardModel::setHover(std::optional<int> hover)
{
    if (hover == m_hover)
        return;
    m_hover = hover;
    emit viewChanged();
}

bool NonogramBoardModel::handleKey(int key)
{
    const int n = size();
    if (m_finished || n <= 0)
        return false;
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Hover outranks the cursor in highlightedCell(); left in place, it would keep the
        // highlight under a resting pointer while the keys act elsewhere.
        m_hover.reset();
        emit viewChanged();
        weaveOne(m_cursor);
        return true;
    }
    const std::optional<int> cursor = NonogramBoardGeometry::movedCursor(m_cursor, n, key);
    if (!cursor)
        return false;
    m_cursor = *cursor;
    m_hover.reset();
    emit viewChanged();
    return true;
}

void NonogramBoardModel::activateCell(int index)
{
    if (!m_finished)
        weaveOne(index);
}

// Sends a one-cell stroke with the same erase rule as a drag: the ink tool on an inked cell sends
// blank.
void NonogramBoardModel::weaveOne(int index)
{
    if (m_finished)
        return;
    const NonogramMark mark = NonogramBoardGeometry::markStartingAt(cells(), index, m_tool);
    emit move(LogicMoveValue(LogicMove::weave({index}, mark)));
}

void NonogramBoardModel::undo()
{
    if (!m_finished && canUndo())
        emit move(LogicMoveValue(LogicMove::undoWeave()));
}

QString NonogramBoardModel::cellLabel(int index) const
{
    // At least 1, so that asking for a label without a level doesn't divide by zero.
    const int n = qMax(1, size());
    return QStringLiteral("第 %1 行第 %2 列").arg(index / n + 1).arg(index % n + 1);
}

QString NonogramBoardModel::cellValue(int index) const
{
    const int n = qMax(1, size());
    return nonogramMarkName(cells().value(index)) + QStringLiteral("，行提示 ")
           + nonogramClueText(layout().rowClues.value(index / n)) + QStringLiteral("，列提示 ")
           + nonogramClueText(layout().columnClues.value(index % n));
}

} // namespace kivora
