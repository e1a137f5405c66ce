// The nonogram board: geometry, cells under points, strokes from drags, the mark a stroke
// sets, line completion, keys, the highlight and the accessible names.
#include "Kivora/LogicGames/NonogramBoardModel.h"
#include "tests/Kivora/LogicGames/LogicBoardsTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

using M = NonogramMark;
using D = ComputerDifficulty;

// Low level 1, "一颗心": rows .#.#. / ##### / ##### / .###. / ..#.. (row clues [1,1] [5] [5]
// [3] [1], column clues [2] [4] [4] [4] [2]).
LogicRoundValue heart(const QList<LogicMove> &moves = {})
{
    // Cells are numbered row by row, five to a row: cell 6 is row 1, column 1 when counting from
    // 0.
    return logicRound(LogicGameKind::nonogram, D::low, 1, moves);
}

// A # is ink and an x is a cross; any other character, such as a dot, is a blank cell.
QList<M> marks(const QString &text)
{
    QList<M> line;
    for (QChar c : text)
        line.append(c == u'#' ? M::ink : c == u'x' ? M::cross : M::blank);
    return line;
}

} // namespace

// The geometry tests work on plain values. The model tests also show that the board only sends
// moves and never applies them: its committed cells change when the test sets a new round.
class NonogramBoardTest : public QObject {
    Q_OBJECT

private slots:
    void geometryCentresBandsAndGridInTheSquare()
    {
        // Going through every level covers all the grid sizes and clue lengths that the game has.
        for (D difficulty : allComputerDifficulties) {
            for (const NonogramLayout &layout : NonogramLayout::levels(difficulty)) {
                const NonogramBoardGeometry shape(layout, 400);
                QVERIFY(shape.c > 0);
                QCOMPARE(shape.grid.width(), layout.size * shape.c);
                QCOMPARE(shape.grid.height(), shape.grid.width());
                // Bands and grid together are centred on both axes and touch each other.
                QCOMPARE(shape.rowBand.right(), shape.grid.left());
                QCOMPARE(shape.columnBand.bottom(), shape.grid.top());
                // Equal margins left and right, and above and below, are what centring means in a
                // square of side 400.
                QVERIFY(qFuzzyCompare(shape.rowBand.left(), 400 - shape.grid.right()));
                QVERIFY(qFuzzyCompare(shape.columnBand.top(), 400 - shape.grid.bottom()));
                // The tighter of the two axes decides the cell size.
                const double across = 0.775 * 400 / (layout.size + shape.a);
                // For the heart, across is 310 / 6.49, about 47.8, and down is 324 / 6, or 54. The
                // smaller one wins, so the width limits this level.
                const double down = 0.81 * 400 / (layout.size + shape.b);
                QVERIFY(qFuzzyCompare(shape.c, std::min(across, down)));
            }
        }
        const NonogramLayout &layout = NonogramLayout::levels(D::low).first();
        // The factors are the longest clues of the heart: two numbers in its first row, one in
        // each column.
        QCOMPARE(NonogramBoardGeometry(layout, 400).a, 2 * 0.52 + 0.45);
        QCOMPARE(NonogramBoardGeometry(layout, 400).b, 1 * 0.58 + 0.42);
        // A board not yet laid out has side 0 and must give 0, not a negative size.
        QCOMPARE(NonogramBoardGeometry(layout, 0).c, 0.0);
    }

    void cellUnderAPointClampsToTheEdge_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("cell");
        // Cell side 10 on a 5 × 5 grid.
        QTest::newRow("top left") << QPointF(0, 0) << 0;
        // Column 25 / 10 = 2 and row 14 / 10 = 1, so the cell is 1 × 5 + 2 = 7.
        QTest::newRow("inside") << QPointF(25, 14) << 7;
        QTest::newRow("on a line belongs right and below") << QPointF(10, 10) << 6;
        // Column 9 is pulled back to 4 while row 0 stays, which gives cell 4.
        QTest::newRow("beyond the right edge") << QPointF(99, 5) << 4;
        QTest::newRow("above and left") << QPointF(-20, -3) << 0;
        // Column 3 is kept and row 40 becomes the last row, 4: 4 × 5 + 3 = 23.
        QTest::newRow("below the bottom") << QPointF(31, 400) << 23;
    }
    void cellUnderAPointClampsToTheEdge()
    {
        QFETCH(QPointF, point);
        QFETCH(int, cell);
        NonogramBoardGeometry shape(NonogramLayout::levels(D::low).first(), 400);
        // The size worked out for side 400 is replaced, so that the points in the table divide
        // into round numbers.
        shape.c = 10;
        QCOMPARE(shape.cellIndex(point), cell);
    }

    void strokeFollowsTheLargerMovement_data()
    {
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QPointF>("end");
        QTest::addColumn<QList<int>>("cells");
        // Cell side 10 on a 5 × 5 grid; the start cell is 6 (row 1, column 1).
        QTest::newRow("30 right and 10 down is horizontal") << QPointF(15, 15) << QPointF(45, 25) << QList<int>{6, 7, 8, 9};
        // Both movements are 20, and the row is kept. The end column is 3, so the stroke stops at
        // cell 8.
        QTest::newRow("a tie is horizontal") << QPointF(15, 15) << QPointF(35, 35) << QList<int>{6, 7, 8};
        // The 3 to the right are dropped against the 30 down, so all cells stay in column 1.
        QTest::newRow("down") << QPointF(15, 15) << QPointF(18, 45) << QList<int>{6, 11, 16, 21};
        // The sizes of the movements are compared without their signs, 13 against 1. The cells run
        // from the start to the end, so they count down here.
        QTest::newRow("left") << QPointF(15, 15) << QPointF(2, 16) << QList<int>{6, 5};
        QTest::newRow("up") << QPointF(15, 15) << QPointF(14, 1) << QList<int>{6, 1};
        QTest::newRow("beyond the right edge ends at the last column") << QPointF(15, 15) << QPointF(300, 20)
                                                                     << QList<int>{6, 7, 8, 9};
        // The pointer moved by 3 each way but did not leave the cell, so there is nothing to add
        // to the start.
        QTest::newRow("back to the start cell is one cell") << QPointF(15, 15) << QPointF(12, 18) << QList<int>{6};
        QTest::newRow("a click") << QPointF(15, 15) << QPointF(15, 15) << QList<int>{6};
    }
    void strokeFollowsTheLargerMovement()
    {
        QFETCH(QPointF, start);
        QFETCH(QPointF, end);
        QFETCH(QList<int>, cells);
        NonogramBoardGeometry shape(NonogramLayout::levels(D::low).first(), 400);
        shape.c = 10;
        const QPointF moved = end - start;
        QCOMPARE(shape.strokeCells(start, end, QSizeF(moved.x(), moved.y())), cells);
        // Without a cell size no point can be turned into a cell; the answer is no stroke at all,
        // not an empty one.
        shape.c = 0;
        QCOMPARE(shape.strokeCells(start, end, QSizeF(moved.x(), moved.y())), std::nullopt);
    }

    void markOfAStroke_data()
    {
        QTest::addColumn<M>("cell");
        QTest::addColumn<M>("tool");
        QTest::addColumn<M>("mark");
        // The tool sets its own mark unless the starting cell already has it; then the stroke
        // erases.
        QTest::newRow("ink on blank inks") << M::blank << M::ink << M::ink;
        QTest::newRow("ink on ink erases") << M::ink << M::ink << M::blank;
        QTest::newRow("cross on ink crosses") << M::ink << M::cross << M::cross;
        QTest::newRow("cross on cross erases") << M::cross << M::cross << M::blank;
        QTest::newRow("the eraser on ink") << M::ink << M::blank << M::blank;
        QTest::newRow("the eraser on blank") << M::blank << M::blank << M::blank;
    }
    void markOfAStroke()
    {
        QFETCH(M, cell);
        QFETCH(M, tool);
        QFETCH(M, mark);
        // The cell under test is at index 1, behind a blank one. Reading the wrong index would
        // make ink on ink give ink instead of blank.
        QCOMPARE(NonogramBoardGeometry::markStartingAt({M::blank, cell}, 1, tool), mark);
    }

    void lineCompletion_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QList<int>>("clue");
        QTest::addColumn<bool>("done");
        // An empty line matches a clue of 0 from the start, so it only counts as done when the
        // player has crossed every cell.
        QTest::newRow("empty clue, untouched") << "....." << QList<int>{0} << false;
        QTest::newRow("empty clue, one cell not crossed") << "xxxx." << QList<int>{0} << false;
        QTest::newRow("empty clue, all crossed") << "xxxxx" << QList<int>{0} << true;
        QTest::newRow("empty clue, an inked cell") << "xx#xx" << QList<int>{0} << false;
        QTest::newRow("runs match without crosses") << "##.#." << QList<int>{2, 1} << true;
        // A cross separates runs just as a blank does, and ink alone decides whether the clue is
        // met.
        QTest::newRow("runs match whatever the crosses") << "##x#x" << QList<int>{2, 1} << true;
        QTest::newRow("runs in the wrong order") << "#.##." << QList<int>{2, 1} << false;
        QTest::newRow("a run too long") << "###.#" << QList<int>{2, 1} << false;
        // With no cells there is none left uncrossed, so the line is done.
        QTest::newRow("a line of no cells") << "" << QList<int>{0} << true;
    }
    void lineCompletion()
    {
        QFETCH(QString, line);
        QFETCH(QList<int>, clue);
        QFETCH(bool, done);
        QCOMPARE(NonogramBoardGeometry::isLineDone(marks(line), clue), done);
    }

    void arrowKeysNeverWrap_data()
    {
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("moved");
        // Cell 5 starts row 1. Plain subtraction would give 4, the end of the row above, so the
        // cursor has to stay.
        QTest::newRow("left in column 0") << 5 << int(Qt::Key_Left) << 5;
        QTest::newRow("left") << 7 << int(Qt::Key_Left) << 6;
        QTest::newRow("right in the last column") << 9 << int(Qt::Key_Right) << 9;
        QTest::newRow("right") << 7 << int(Qt::Key_Right) << 8;
        QTest::newRow("up in row 0") << 3 << int(Qt::Key_Up) << 3;
        QTest::newRow("up") << 8 << int(Qt::Key_Up) << 3;
        QTest::newRow("down in the last row") << 22 << int(Qt::Key_Down) << 22;
        QTest::newRow("down") << 17 << int(Qt::Key_Down) << 22;
        QTest::newRow("a letter") << 7 << int(Qt::Key_A) << -1;
    }
    void arrowKeysNeverWrap()
    {
        QFETCH(int, cursor);
        QFETCH(int, key);
        QFETCH(int, moved);
        // An arrow blocked at the edge gives back the same cell, while another key gives no value.
        // The -1 keeps these two apart.
        QCOMPARE(NonogramBoardGeometry::movedCursor(cursor, 5, key).value_or(-1), moved);
    }

    void clickWeavesOneCellWithTheMarkOfItsStart()
    {
        NonogramBoardModel board;
        // Cell 1 is inked beforehand, so the same tool meets both a blank and an inked cell.
        board.setRound(heart({LogicMove::weave({1}, M::ink)}));
        board.setSide(400);
        SentMoves sent(board);
        const double c = board.cellSize();
        // A click on blank cell 0 inks it; a click on inked cell 1 erases it.
        board.dragChanged(c / 2, c / 2, c / 2, c / 2);
        board.dragEnded();
        // The arguments are the start point and the current point; when they are equal, the drag
        // is a click.
        board.dragChanged(1.5 * c, c / 2, 1.5 * c, c / 2);
        board.dragEnded();
        // With the cross tool a click on the inked cell crosses it.
        board.setTool(int(M::cross));
        // Cell 1 is still inked here although a blank move was sent, because no new round has been
        // set. The cross therefore meets ink.
        board.dragChanged(1.5 * c, c / 2, 1.5 * c, c / 2);
        board.dragEnded();
        QCOMPARE(sent.texts(), (QStringList{"weave 0=ink", "weave 1=blank", "weave 1=cross"}));
        // The stroke's last cell becomes the cursor and the grid takes the focus.
        QCOMPARE(board.cursor(), 1);
        QVERIFY(board.focused());
    }

    void dragFromAnInkedCellErasesTheWholeStroke()
    {
        NonogramBoardModel board;
        board.setRound(heart({LogicMove::weave({5}, M::ink), LogicMove::weave({7}, M::cross)}));
        board.setSide(400);
        SentMoves sent(board);
        const double c = board.cellSize();
        // The drag runs along row 1, from cell 5 to cell 9. Its start is inked, so the mark is
        // blank for the whole stroke, and the cross on cell 7 goes too.
        board.dragChanged(c / 2, 1.5 * c, 4.5 * c, 1.6 * c);
        QCOMPARE(board.highlightedCell(), 9);
        // The preview already shows the erased stroke; the committed cells stay.
        QCOMPARE(board.workingCells().mid(5, 5), QList<M>(5, M::blank));
        // The stroke lives only in the working cells until it is sent, so a cancelled drag has
        // nothing to restore.
        QCOMPARE(board.cells().at(5), M::ink);
        board.dragEnded();
        // The stroke is sent as one move, not one for each cell.
        QCOMPARE(sent.texts(), QStringList{"weave 5,6,7,8,9=blank"});
    }

    void previewCompletesALineUntilTheDragIsCancelled()
    {
        NonogramBoardModel board;
        board.setRound(heart());
        board.setSide(400);
        SentMoves sent(board);
        const double c = board.cellSize();
        QVERIFY(!board.isRowDone(board.workingCells(), 1));
        // Row 1's clue is [5]: dragging across the whole row completes it in the preview.
        board.dragChanged(c / 2, 1.5 * c, 4.5 * c, 1.5 * c);
        QVERIFY(board.isRowDone(board.workingCells(), 1));
        // Cancelling drops the preview and sends nothing, unlike dragEnded.
        board.dragCancelled();
        QVERIFY(!board.isRowDone(board.workingCells(), 1));
        QVERIFY(sent.moves.isEmpty());
    }

    void keysMoveTheCursorAndWeave()
    {
        NonogramBoardModel board;
        board.setRound(heart());
        board.setSide(400);
        SentMoves sent(board);
        board.setFocused(true);
        // Row 3 and column 3 give 3 × 5 + 3 = 18, while the cursor is still at 0.
        board.hoverMoved(3.5 * board.cellSize(), 3.5 * board.cellSize());
        QCOMPARE(board.highlightedCell(), 18);
        // An arrow clears the hover: the highlight jumps to the cursor.
        QVERIFY(board.handleKey(Qt::Key_Right));
        QCOMPARE(board.hover(), -1);
        QCOMPARE(board.highlightedCell(), 1);
        QVERIFY(board.handleKey(Qt::Key_Down));
        // Right and Down have taken the cursor from 0 to 1 and then to 6, where both keys weave.
        QVERIFY(board.handleKey(Qt::Key_Space));
        QVERIFY(board.handleKey(Qt::Key_Return));
        // The second key inks again instead of erasing, because the round was not updated after
        // the first.
        QCOMPARE(sent.texts(), (QStringList{"weave 6=ink", "weave 6=ink"}));
        // A letter is left to the window and keeps the hover.
        board.hoverMoved(1, 1);
        QVERIFY(!board.handleKey(Qt::Key_A));
        QCOMPARE(board.hover(), 0);
    }

    void highlightPrefersStrokeThenHoverThenFocusedCursor()
    {
        NonogramBoardModel board;
        board.setRound(heart());
        board.setSide(400);
        // With no stroke, no hover and no focus there is nothing to highlight, although the cursor
        // is already at 0.
        QCOMPARE(board.highlightedCell(), -1);
        board.setFocused(true);
        QCOMPARE(board.highlightedCell(), 0);
        board.hoverMoved(2.5 * board.cellSize(), 0.5 * board.cellSize());
        QCOMPARE(board.highlightedCell(), 2);
        // The stroke is at row 4, column 0, which is cell 20, and it wins over the hover still set
        // on cell 2.
        board.dragChanged(0, 4.5 * board.cellSize(), 0, 4.5 * board.cellSize());
        QCOMPARE(board.highlightedCell(), 20);
        board.hoverLeft();
        board.dragCancelled();
        // A cancelled stroke does not move the cursor, so the highlight returns to 0 and not to
        // 20.
        QCOMPARE(board.highlightedCell(), 0);
    }

    void finishedBoardSendsNothingAndTakesNoKeys()
    {
        NonogramBoardModel board;
        // One stroke is already played, so it is the finished state that stops undo, not an empty
        // history.
        board.setRound(heart({LogicMove::weave({0}, M::ink)}));
        board.setSide(400);
        board.setFinished(true);
        SentMoves sent(board);
        // The next calls try each way of sending a move: a drag, a cell button, undo and a key.
        board.dragChanged(1, 1, 1, 1);
        board.dragEnded();
        board.activateCell(3);
        board.undo();
        QVERIFY(!board.handleKey(Qt::Key_Space));
        QVERIFY(!board.handleKey(Qt::Key_Left));
        QVERIFY(sent.moves.isEmpty());
        board.setFocused(true);
        // Even with focus, a finished board shows no cursor.
        QCOMPARE(board.highlightedCell(), -1);
        // Only one cell is inked here: the board trusts the flag it was given and does not check
        // the picture itself.
        QCOMPARE(board.completionText(), QStringLiteral("《一颗心》已织成"));
    }

    void undoIsOfferedOnlyWithAStroke()
    {
        NonogramBoardModel board;
        board.setRound(heart());
        SentMoves sent(board);
        QVERIFY(!board.canUndo());
        // Nothing may be sent here. The single undoWeave expected at the end covers this call as
        // well.
        board.undo();
        board.setRound(heart({LogicMove::weave({0, 1}, M::ink)}));
        QVERIFY(board.canUndo());
        board.undo();
        // The undo has to be played into the round by the test, since the board only asked for it.
        board.setRound(heart({LogicMove::weave({0, 1}, M::ink), LogicMove::undoWeave()}));
        QVERIFY(!board.canUndo());
        QCOMPARE(sent.texts(), QStringList{"undoWeave"});
    }

    void cellButtonsReadPlaceMarkAndClues()
    {
        NonogramBoardModel board;
        board.setRound(heart({LogicMove::weave({6}, M::ink), LogicMove::weave({0}, M::cross)}));
        QCOMPARE(board.cellLabel(6), QStringLiteral("第 2 行第 2 列"));
        QCOMPARE(board.cellValue(6), QStringLiteral("已填，行提示 5，列提示 4"));
        QCOMPARE(board.cellValue(0), QStringLiteral("已标叉，行提示 1、1，列提示 2"));
        // The last cell belongs to row 5 and column 5, whose clues are 1 and 2.
        QCOMPARE(board.cellValue(24), QStringLiteral("空白，行提示 1，列提示 2"));
        SentMoves sent(board);
        // Pressing a cell button follows the same rule as a click: the ink tool on an inked cell
        // erases it.
        board.activateCell(6);
        QCOMPARE(sent.texts(), QStringList{"weave 6=blank"});
    }
};

KIVORA_REGISTER_TEST(NonogramBoardTest)

#include "NonogramBoardTest.moc"
