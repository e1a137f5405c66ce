#pragma once

#include "Kivora/LogicGames/LogicMoveValue.h"
#include "Kivora/LogicGames/LogicRoundValue.h"
#include "Kivora/LogicGames/NonogramBoardGeometry.h"

#include <QObject>
#include <QRectF>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// The nonogram board's own state and what it derives: the tool, the hovered cell, the
/// keyboard cursor, the focus and the stroke of a drag in progress, over the level and the
/// play state of the round it is given. It never changes the puzzle: every stroke, key and
/// cell activation becomes a `weave` (or `undoWeave`) move sent through `move`; nothing is
/// sent while `finished`. GUI thread.
class NonogramBoardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivora::LogicRoundValue round READ round WRITE setRound NOTIFY roundChanged)
    Q_PROPERTY(bool finished READ finished WRITE setFinished NOTIFY roundChanged)
    /// The side of the square picture, in points.
    Q_PROPERTY(double side READ side WRITE setSide NOTIFY geometryChanged)
    /// A `LogicMoves` mark: the chosen tool.
    Q_PROPERTY(int tool READ tool WRITE setTool NOTIFY viewChanged)
    Q_PROPERTY(int hover READ hover NOTIFY viewChanged)
    Q_PROPERTY(int cursor READ cursor NOTIFY viewChanged)
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY viewChanged)
    /// The cell of the highlight and focus ring; -1 for none.
    Q_PROPERTY(int highlightedCell READ highlightedCell NOTIFY viewChanged)
    Q_PROPERTY(int size READ size NOTIFY roundChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY roundChanged)
    /// "《<motif>》已织成".
    Q_PROPERTY(QString completionText READ completionText NOTIFY roundChanged)
    Q_PROPERTY(QRectF grid READ grid NOTIFY geometryChanged)
    Q_PROPERTY(double cellSize READ cellSize NOTIFY geometryChanged)

public:
    explicit NonogramBoardModel(QObject *parent = nullptr);

    LogicRoundValue round() const { return m_round; }
    void setRound(const LogicRoundValue &round);
    bool finished() const { return m_finished; }
    void setFinished(bool finished);
    double side() const { return m_side; }
    void setSide(double side);
    int tool() const { return int(m_tool); }
    void setTool(int tool);
    int hover() const { return m_hover.value_or(-1); }
    int cursor() const { return m_cursor; }
    bool focused() const { return m_focused; }
    void setFocused(bool focused);
    int highlightedCell() const;
    int size() const;
    bool canUndo() const;
    QString completionText() const;
    QRectF grid() const { return geometry().grid; }
    double cellSize() const { return geometry().c; }

    /// The level, or an empty one without a nonogram round.
    const NonogramLayout &layout() const;
    /// The committed marks.
    QList<NonogramMark> cells() const;
    /// The committed marks with the stroke in progress laid over them (its preview).
    QList<NonogramMark> workingCells() const;
    NonogramBoardGeometry geometry() const { return NonogramBoardGeometry(layout(), m_side); }
    /// Whether row or column `line` of `cells` meets its clue.
    bool isRowDone(const QList<NonogramMark> &cells, int row) const;
    bool isColumnDone(const QList<NonogramMark> &cells, int column) const;

    /// The pointer's drag over the grid (grid coordinates); ending it sends the stroke.
    Q_INVOKABLE void dragChanged(double startX, double startY, double x, double y);
    Q_INVOKABLE void dragEnded();
    Q_INVOKABLE void dragCancelled();
    Q_INVOKABLE void hoverMoved(double x, double y);
    Q_INVOKABLE void hoverLeft();
    /// Arrows move the cursor, space and return weave its cell; false for any other key
    /// (and every key once finished), which then reaches the rest of the window.
    Q_INVOKABLE bool handleKey(int key);
    /// An assistive-technology cell button: weaves that one cell.
    Q_INVOKABLE void activateCell(int index);
    Q_INVOKABLE void undo();
    /// "第 r 行第 k 列" and "已填，行提示 1、2，列提示 3" for a cell button.
    Q_INVOKABLE QString cellLabel(int index) const;
    Q_INVOKABLE QString cellValue(int index) const;

signals:
    void roundChanged();
    void geometryChanged();
    void viewChanged();
    /// Drawn content changed (cells, stroke preview, highlight).
    void pictureChanged();
    void move(const kivora::LogicMoveValue &move);

private:
    struct Stroke {
        QList<int> indices;
        NonogramMark mark = NonogramMark::blank;
    };

    void weaveOne(int index);
    void setHover(std::optional<int> hover);
    void changeView();

    LogicRoundValue m_round;
    bool m_finished = false;
    double m_side = 0;
    NonogramMark m_tool = NonogramMark::ink;
    std::optional<int> m_hover;
    int m_cursor = 0;
    bool m_focused = false;
    std::optional<Stroke> m_stroke;
};

} // namespace kivora
