/*
 * Checks that each nonogram level has clues with exactly one solution, and that painting, undoing,
 * solving and JSON storage of a puzzle behave as expected. The counting does not go through the
 * puzzle class: `placements` lists the ways a clue fits a line, `solutionsOf` does this for the
 * rows and columns of a layout, and `countNonogramSolutions` prunes these lists against each other
 * and guesses where pruning stalls. The painting tests start from a grid made by `cellsPuzzle` or
 * `fresh` and compare whole puzzles before and after a stroke.
 */
#include "KivoraCore/Puzzles/NonogramLayout.h"
#include "KivoraCore/Puzzles/NonogramPuzzle.h"
#include "tests/KivoraCore/Puzzles/PuzzleTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <functional>

using namespace kivora;
using namespace kivora::testing;

namespace {

using D = ComputerDifficulty;
using M = NonogramMark;
using Line = QList<bool>;

/// Every way to lay `clue` into a line of `length` cells.
QList<Line> placements(const QList<int> &clue, int length)
{
    QList<int> runs = clue;
    // A line without ink has the clue {0}. Dropping the zero leaves no runs, so the line gets one
    // blank placement. Kept, it would be laid as a run of length 0 at each position, giving six
    // equal blank lines for 5 cells.
    runs.removeAll(0);
    QList<Line> result;
    std::function<void(qsizetype, int, Line)> place = [&](qsizetype run, int start, Line line) {
        if (run == runs.size()) {
            line.resize(length, false);
            result.append(line);
            return;
        }
        // The cells the later runs need, each with one gap before it. For the clue {1, 2} in 5
        // cells the first run has rest = 3, so it may start at 0 or 1, and 3 placements result in
        // the end.
        int rest = 0;
        for (qsizetype later = run + 1; later < runs.size(); ++later)
            rest += runs[later] + 1;
        // A clue too long for the line never enters this loop. The result then stays empty, which
        // the solver below counts as 0 grids.
        for (int at = start; at + runs[run] + rest <= length; ++at) {
            Line next = line;
            next.resize(at, false);
            next.append(Line(runs[run], true));
            // The gap keeps two runs from merging into one. The last run gets none, so that it can
            // end on the last cell of the line.
            if (run + 1 < runs.size())
                next.append(false);
            place(run + 1, int(next.size()), next);
        }
    };
    place(0, 0, {});
    return result;
}

/// Counts the grids its clues allow (stopping at `limit`): line placements pruned against
/// each other until nothing changes, then a guess on the row with the fewest placements.
int countNonogramSolutions(QList<QList<Line>> rows, QList<QList<Line>> columns, int limit)
{
    // The grid is taken as square: `n` bounds the rows, the columns and the cells of each line.
    const qsizetype n = rows.size();
    // Passes repeat until one removes nothing, because a line dropped late in a pass can settle
    // cells visited earlier. Every further pass needs a removal, so the loop ends.
    for (bool changed = true; changed;) {
        changed = false;
        for (qsizetype r = 0; r < n; ++r) {
            for (qsizetype c = 0; c < n; ++c) {
                bool rowInk = false, rowBlank = false, columnInk = false, columnBlank = false;
                for (const Line &line : std::as_const(rows[r]))
                    (line[c] ? rowInk : rowBlank) = true;
                for (const Line &line : std::as_const(columns[c]))
                    (line[r] ? columnInk : columnBlank) = true;
                // A cell can be inked only if some remaining row placement and some remaining
                // column placement both ink it; the same goes for blank. If neither value has
                // support on both sides, the lists contradict each other and no grid exists.
                const bool ink = rowInk && columnInk;
                const bool blank = rowBlank && columnBlank;
                if (!ink && !blank)
                    return 0;
                // Drops the lines that give this cell a value the crossing line rules out. Each
                // value still allowed has a supporter on both sides, so this step cannot empty a
                // list; a contradiction shows up at a later cell as neither ink nor blank.
                const auto keep = [&](QList<Line> &lines, qsizetype at) {
                    const qsizetype before = lines.size();
                    lines.removeIf([&](const Line &line) { return line[at] ? !ink : !blank; });
                    changed = changed || lines.size() != before;
                };
                keep(rows[r], c);
                keep(columns[c], r);
            }
        }
    }
    qsizetype guess = -1;
    for (qsizetype r = 0; r < n; ++r) {
        if (rows[r].size() > 1 && (guess < 0 || rows[r].size() < rows[guess].size()))
            guess = r;
    }
    // Each row is down to one placement, and the columns left agree with it in every cell, so the
    // lists describe one single grid.
    if (guess < 0)
        return 1;
    int found = 0;
    // Two options for the same row differ in at least one cell, so no grid is counted twice and
    // the counts can be added.
    for (const Line &option : std::as_const(rows[guess])) {
        QList<QList<Line>> tried = rows;
        tried[guess] = {option};
        // The columns are passed on as already pruned. The rest of the limit stays above zero
        // here, because the loop stops as soon as the limit is reached.
        found += countNonogramSolutions(tried, columns, limit - found);
        if (found >= limit)
            break;
    }
    return found;
}

int solutionsOf(const NonogramLayout &layout)
{
    QList<QList<Line>> rows, columns;
    for (const QList<int> &clue : layout.rowClues)
        rows.append(placements(clue, layout.size));
    for (const QList<int> &clue : layout.columnClues)
        columns.append(placements(clue, layout.size));
    // A limit of 2 is enough to tell the cases apart: 0 is impossible, 1 is unique and 2 means
    // several, without counting further grids.
    return countNonogramSolutions(rows, columns, 2);
}

// A puzzle with the given marks and an empty stroke history, so there is nothing to undo at first.
NonogramPuzzle cellsPuzzle(const QList<M> &cells)
{
    return {cells, {}};
}

} // namespace

// Qt Test runs the private slots as tests. A slot with the `_data` suffix fills the table for the
// test of the same name, which then runs once per row.
class NonogramTest : public QObject {
    Q_OBJECT

private slots:
    void everyMotifIsTheOnlyPictureOfItsClues()
    {
        const std::array<int, 3> sizes{5, 8, 10};
        const std::array<QStringList, 3> motifs{
            QStringList{"一颗心", "小雨伞", "山间小屋", "小帆船", "一枝郁金香", "小鱼"},
            QStringList{"一叶新芽", "蝴蝶", "月牙", "茶盏", "展翅", "红灯笼"},
            QStringList{"石拱桥", "山寺宝塔", "一枝荷花", "林间白兔", "锦鲤", "荷塘翠鸟"}};
        QStringList report;
        for (D difficulty : allComputerDifficulties) {
            const QList<NonogramLayout> &levels = NonogramLayout::levels(difficulty);
            // Checked before the loop because `motifs` holds six names per difficulty; a failed
            // QCOMPARE leaves the function before a wrong index is used.
            QCOMPARE(levels.size(), 6);
            for (qsizetype i = 0; i < levels.size(); ++i) {
                QCOMPARE(levels[i].motif, motifs[size_t(difficulty)][i]);
                QCOMPARE(levels[i].size, sizes[size_t(difficulty)]);
                QCOMPARE(levels[i].pattern.size(), levels[i].size * levels[i].size);
                QVERIFY2(solutionsOf(levels[i]) == 1, qPrintable(levels[i].motif));
                report << QStringLiteral("%1=%2ink").arg(levels[i].motif).arg(levels[i].pattern.count(true));
            }
        }
        qInfo().noquote() << "Nonogram, one picture each:" << report.join(QLatin1Char(' '));
    }

    void givenClues()
    {
        const NonogramLayout &heart = NonogramLayout::levels(D::low).first();
        // Row and column clues must add up to the same amount of ink: 2+5+5+3+1 = 16 and 2+4+4+4+2
        // = 16. An altered pattern has to keep that balance here, and `solvedTest` relies on the
        // 16 too.
        QCOMPARE(heart.rowClues, (QList<QList<int>>{{1, 1}, {5}, {5}, {3}, {1}}));
        QCOMPARE(heart.columnClues, (QList<QList<int>>{{2}, {4}, {4}, {4}, {2}}));
        const NonogramLayout &sprout = NonogramLayout::levels(D::medium).first();
        QCOMPARE(sprout.rowClues, (QList<QList<int>>{{2}, {3}, {5}, {5}, {2, 2}, {4}, {2}, {1}}));
        QCOMPARE(sprout.columnClues, (QList<QList<int>>{{0}, {2, 1}, {4}, {2, 2}, {4}, {4}, {4}, {3}}));
        const NonogramLayout &bridge = NonogramLayout::levels(D::high).first();
        QCOMPARE(bridge.rowClues, (QList<QList<int>>{{0}, {0}, {4}, {6}, {8}, {3, 3}, {2, 2}, {2, 2}, {2, 2}, {2, 2}}));
        QCOMPARE(bridge.columnClues, (QList<QList<int>>{{5}, {6}, {3}, {3}, {3}, {3}, {3}, {3}, {6}, {5}}));
    }

    void lineClues_data()
    {
        QTest::addColumn<Line>("line");
        QTest::addColumn<QList<int>>("clue");
        QTest::newRow("two runs") << Line{true, false, true, true, false} << QList<int>{1, 2};
        QTest::newRow("no ink") << Line{false, false, false, false, false} << QList<int>{0};
        QTest::newRow("full") << Line{true, true, true, true, true} << QList<int>{5};
        QTest::newRow("run at the end") << Line{false, true, true, true, true} << QList<int>{4};
        // A line of no cells gives {0} as well, not an empty clue.
        QTest::newRow("empty line") << Line{} << QList<int>{0};
    }

    void lineClues()
    {
        QFETCH(Line, line);
        QFETCH(QList<int>, clue);
        QCOMPARE(NonogramLayout::clue(line), clue);
    }

    void strokes_data()
    {
        QTest::addColumn<QList<M>>("before");
        QTest::addColumn<QList<int>>("indices");
        QTest::addColumn<int>("mark");
        QTest::addColumn<int>("changes"); // -1: refused
        const QList<M> blank(25, M::blank);
        QList<M> inked = blank;
        inked[0] = inked[1] = inked[2] = M::ink;
        QTest::newRow("three cells") << blank << QList<int>{0, 1, 2} << int(M::ink) << 3;
        // A stroke that would change nothing is refused, so it leaves no empty undo step behind.
        QTest::newRow("same again") << inked << QList<int>{0, 1, 2} << int(M::ink) << -1;
        // The repeated index 3 counts once, so the stroke records 2 changes for 3 indices.
        QTest::newRow("a cell twice") << blank << QList<int>{3, 3, 4} << int(M::cross) << 2;
        // One bad index refuses the whole stroke; cell 0 stays blank although it is valid.
        QTest::newRow("an index off the grid") << blank << QList<int>{0, 25} << int(M::ink) << -1;
        QTest::newRow("a negative index") << blank << QList<int>{-1} << int(M::ink) << -1;
        QTest::newRow("no indices") << blank << QList<int>{} << int(M::ink) << -1;
        // Cell 1 loses its ink while cell 5 is blank already, so just 1 change is recorded.
        QTest::newRow("erasing") << inked << QList<int>{1, 5} << int(M::blank) << 1;
    }

    void strokes()
    {
        QFETCH(QList<M>, before);
        QFETCH(QList<int>, indices);
        QFETCH(int, mark);
        QFETCH(int, changes);
        NonogramPuzzle puzzle = cellsPuzzle(before);
        QCOMPARE(puzzle.paint(indices, M(mark)), changes >= 0);
        if (changes < 0) {
            QCOMPARE(puzzle, cellsPuzzle(before));
            return;
        }
        QCOMPARE(puzzle.strokes.size(), 1);
        // A stroke holds one entry per changed cell, not per index passed in.
        QCOMPARE(puzzle.strokes.first().size(), changes);
        QVERIFY(puzzle.undo());
        QCOMPARE(puzzle, cellsPuzzle(before));
        // The single stroke has been taken back, so a second undo has to report failure.
        QVERIFY(!puzzle.undo());
    }

    void undoPutsCrossesBack()
    {
        QList<M> cells(25, M::blank);
        cells[7] = cells[8] = M::cross;
        NonogramPuzzle puzzle = cellsPuzzle(cells);
        // Ink goes over two crosses. Undo has to bring back the former mark of each cell;
        // resetting to blank would lose the crosses.
        QVERIFY(puzzle.paint({7, 8}, M::ink));
        QVERIFY(puzzle.undo());
        QCOMPARE(puzzle.cells[7], M::cross);
        QCOMPARE(puzzle.cells[8], M::cross);
    }

    void solvedTest()
    {
        const NonogramLayout &heart = NonogramLayout::levels(D::low).first();
        NonogramPuzzle puzzle = NonogramPuzzle::fresh(5);
        QList<int> ink;
        for (int i = 0; i < 25; ++i) {
            if (heart.pattern[i])
                ink.append(i);
        }
        QCOMPARE(ink.size(), 16);
        QVERIFY(puzzle.paint(ink.mid(0, 9), M::ink));
        QVERIFY(!puzzle.isSolved(heart.pattern));
        QVERIFY(puzzle.paint(ink.mid(9), M::ink));
        // Crosses on cells without ink do not count against the solution, while one surplus ink or
        // one missing ink does.
        QVERIFY(puzzle.paint({0, 4}, M::cross));
        QVERIFY(puzzle.isSolved(heart.pattern));
        QVERIFY(puzzle.paint({0}, M::ink));
        QVERIFY(!puzzle.isSolved(heart.pattern));
        QVERIFY(puzzle.undo());
        QVERIFY(puzzle.paint({ink.first()}, M::blank));
        QVERIFY(!puzzle.isSolved(heart.pattern));
    }

    void randomStrokesUndoExactly()
    {
        QRandomGenerator random = propertyRandom();
        NonogramPuzzle puzzle = NonogramPuzzle::fresh(8);
        QList<NonogramPuzzle> history;
        for (int move = 0; move < 400; ++move) {
            // About one move in four is an undo. With an empty history the move becomes a stroke
            // instead.
            if (random.bounded(4) == 0 && !history.isEmpty()) {
                QVERIFY(puzzle.undo());
                QCOMPARE(puzzle, history.takeLast());
                continue;
            }
            QList<int> indices;
            for (int i = random.bounded(1, 6); i > 0; --i)
                indices.append(random.bounded(-1, 65));
            const NonogramPuzzle before = puzzle;
            if (puzzle.paint(indices, M(random.bounded(3))))
                history.append(before);
            else
                QCOMPARE(puzzle, before);
            QCOMPARE(puzzle.cells.size(), 64);
            // One saved state per accepted stroke: if a refused stroke were recorded, the two
            // sizes would drift apart.
            QCOMPARE(puzzle.strokes.size(), history.size());
            QCOMPARE(NonogramPuzzle::fromJson(puzzle.toJson()), puzzle);
        }
    }

    void jsonForm()
    {
        NonogramPuzzle puzzle = NonogramPuzzle::fresh(5);
        QVERIFY(puzzle.paint({0}, M::ink));
        const QJsonObject json = puzzle.toJson().toObject();
        // Each stroke is an array of cell index and former mark. Blank is stored as 0 and ink as
        // 1.
        QCOMPARE(json["strokes"], (QJsonArray{QJsonArray{QJsonObject{{"index", 0}, {"before", 0}}}}));
        QCOMPARE(json["cells"].toArray().first(), 1);
        QCOMPARE(NonogramPuzzle::fromJson(json), puzzle);
        // In turn: a cell value of 3, no `strokes` key, and a stroke index of 4 on a grid of one
        // cell.
        for (const QJsonObject &bad :
             {QJsonObject{{"cells", QJsonArray{3}}, {"strokes", QJsonArray{}}}, QJsonObject{{"cells", QJsonArray{0}}},
              QJsonObject{{"cells", QJsonArray{0}}, {"strokes", QJsonArray{QJsonArray{QJsonObject{{"index", 4}, {"before", 0}}}}}}})
            QVERIFY_THROWS_EXCEPTION(DecodingError, NonogramPuzzle::fromJson(bad));
    }
};

// Q_OBJECT in a .cpp file needs the generated .moc file included after the class, as done below.
KIVORA_REGISTER_TEST(NonogramTest)
#include "NonogramTest.moc"
