/*
 * Drives the Sudoku rules and their storage through Qt Test, with an independent backtracking
 * solver as the referee for what a proper puzzle is. The solver takes bare digit lists, so the
 * table, freshly drawn games and stored games can all be checked against it. The store tests pass
 * each returned game into the next save, which is how entries build up until a full, conflict-free
 * grid settles the prize. A grid is 81 digits in row order with 0 for a blank.
 */
#include "KivoraCore/Puzzles/SudokuGame.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "tests/KivoraCore/Puzzles/PuzzleTestSupport.h"
#include "KivoraCore/Training/DamagedSaves.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <bit>
#include <functional>

using namespace kivora;
using namespace kivora::testing;

namespace {

using D = ComputerDifficulty;

/// Counts the solutions of a grid by backtracking on the cell with the fewest candidates
/// (digit masks per row, column and box), stopping at `limit`; the last one found is left
/// in `solution`.
int countSudokuSolutions(QList<int> grid, int limit, QList<int> &solution)
{
    // Slots 0-8 are rows, 9-17 columns and 18-26 boxes. Bit d of a slot is set while digit d
    // stands in that unit.
    std::array<int, 27> used{};
    // Cell 40 gives row 40 / 9 = 4, column slot 9 + 4 = 13 and box slot 18 + 1 * 3 + 4 / 3 = 22.
    const auto unitsOf = [](int cell) {
        return std::array<int, 3>{cell / 9, 9 + cell % 9, 18 + (cell / 27) * 3 + (cell % 9) / 3};
    };
    for (int cell = 0; cell < 81; ++cell) {
        // Two equal digits in one unit merge into the same bit, so clashing givens go unnoticed
        // here. A caller that cares has to ask conflicts() first.
        if (grid[cell] != 0) {
            for (int unit : unitsOf(cell))
                used[size_t(unit)] |= 1 << grid[cell];
        }
    }
    int found = 0;
    std::function<void()> search = [&] {
        int best = -1;
        int bestFree = 0;
        // A cell has at most nine candidates, so 10 lets the first blank win. A blank with no
        // candidate left also wins, and the digit loop below then tries nothing and the branch
        // ends.
        int bestCount = 10;
        for (int cell = 0; cell < 81; ++cell) {
            if (grid[cell] != 0)
                continue;
            const auto [a, b, c] = unitsOf(cell);
            // 0x3FE keeps bits 1 to 9. If the three units together hold 1, 2 and 3, the used mask
            // is 0xE and free is 0x3F0: the six digits 4 to 9.
            const int free = ~(used[size_t(a)] | used[size_t(b)] | used[size_t(c)]) & 0x3FE;
            if (std::popcount(unsigned(free)) < bestCount) {
                best = cell;
                bestFree = free;
                bestCount = std::popcount(unsigned(free));
            }
        }
        // No blank is left, so the grid is one solution. It is copied now because the callers of
        // this step blank their cells again on the way back.
        if (best < 0) {
            solution = grid;
            ++found;
            return;
        }
        // Testing `found` in the loop condition makes each level of the recursion stop once the
        // limit is reached, not just the deepest one.
        for (int digit = 1; digit <= 9 && found < limit; ++digit) {
            if (!(bestFree & (1 << digit)))
                continue;
            grid[best] = digit;
            for (int unit : unitsOf(best))
                used[size_t(unit)] |= 1 << digit;
            search();
            // The digit was free in all three units before it was placed, so no other cell relies
            // on these bits and clearing them restores the former state.
            for (int unit : unitsOf(best))
                used[size_t(unit)] &= ~(1 << digit);
            grid[best] = 0;
        }
    };
    search();
    return found;
}

int givens(const QList<int> &grid)
{
    return int(grid.size() - grid.count(0));
}

// Wraps bare digits in an unpaid medium game. The 81 zeros leave its other grid blank, so
// conflicts() is asked about the passed digits alone.
SudokuGame gameOf(const QList<int> &cells)
{
    return {QUuid::createUuid(), D::medium, QList<int>(81, 0), cells, std::nullopt};
}

} // namespace

class SudokuTest : public QObject {
    Q_OBJECT

private slots:
    void everyTablePuzzleHasExactlyOneSolution()
    {
        // Indexed by the numeric value of the difficulty. The 45 givens leave 36 blanks, the
        // number a random low game must show further down.
        const std::array<int, 3> givenCounts{45, 34, 26};
        for (D difficulty : allComputerDifficulties) {
            for (const QList<int> &puzzle : SudokuGame::table(difficulty)) {
                // A failed QCOMPARE leaves the test function, so the solver's fixed loop over 81
                // cells runs only on a list of that length.
                QCOMPARE(puzzle.size(), 81);
                QCOMPARE(givens(puzzle), givenCounts[size_t(difficulty)]);
                QVERIFY(gameOf(puzzle).conflicts().isEmpty());
                QList<int> solution;
                // A limit of 2 is enough to tell one solution from several without listing them
                // all.
                QCOMPARE(countSudokuSolutions(puzzle, 2, solution), 1);
            }
        }
    }

    void newGamesAreDisguisedProperPuzzles()
    {
        for (D difficulty : allComputerDifficulties) {
            // Equal clue lists collapse into one entry, so a size of 11 after twelve draws
            // tolerates a single repeat.
            QSet<QList<int>> seen;
            for (int i = 0; i < 12; ++i) {
                const SudokuGame game = SudokuGame::random(difficulty);
                QCOMPARE(game.cells, game.clues);
                QCOMPARE(game.remaining(), 81 - givens(game.clues));
                QVERIFY(game.conflicts().isEmpty());
                QVERIFY(!game.prize);
                seen.insert(game.clues);
                // The first three draws of a difficulty go through the solver; the cheaper checks
                // above cover all twelve.
                if (i < 3) {
                    QList<int> solution;
                    QCOMPARE(countSudokuSolutions(game.clues, 2, solution), 1);
                }
            }
            // Relabelling alone has 9! forms: twelve draws repeating one would be a broken disguise.
            QVERIFY(seen.size() >= 11);
        }
        QCOMPARE(SudokuGame::random(D::low).remaining(), 36);
    }

    void conflicts_data()
    {
        QTest::addColumn<QList<int>>("entries"); // pairs of index and digit
        QTest::addColumn<QList<int>>("expected");
        // Cells 0 and 8 share row 0 but lie in different boxes, so only the row rule can report
        // them.
        QTest::newRow("two equal digits in a row") << QList<int>{0, 5, 8, 5} << QList<int>{0, 8};
        // Cells 0, 10 and 20 lie on a diagonal of the top left box: no two share a row or column,
        // and all three must be reported.
        QTest::newRow("three equal digits in a box") << QList<int>{0, 7, 10, 7, 20, 7} << QList<int>{0, 10, 20};
        QTest::newRow("equal digits in a column") << QList<int>{4, 2, 76, 2} << QList<int>{4, 76};
        // Cell 13 is row 1, column 4 in the second box, so it shares no unit with cell 0 and the
        // equal digits are allowed.
        QTest::newRow("different units") << QList<int>{0, 3, 13, 3} << QList<int>{};
        QTest::newRow("empty grid") << QList<int>{} << QList<int>{};
    }

    void conflicts()
    {
        QFETCH(QList<int>, entries);
        QFETCH(QList<int>, expected);
        QList<int> cells(81, 0);
        for (qsizetype i = 0; i < entries.size(); i += 2)
            cells[entries[i]] = entries[i + 1];
        QCOMPARE(gameOf(cells).conflicts(), QSet<int>(expected.begin(), expected.end()));
    }

    // Walks one stored puzzle through its life: creation, entry, erasure, refusals and
    // replacement. Starting another puzzle takes the id of the stored one; with no id the call is
    // refused as out of date.
    void entriesThroughTheStore()
    {
        PuzzleStore store;
        TrainingStore &training = store.store();
        QVERIFY(!training.loadSudoku());
        const SudokuGame game = training.newSudoku(D::low, std::nullopt);
        QCOMPARE(failureText([&] { training.newSudoku(D::low, std::nullopt); }),
                 QStringLiteral("数独题目已更新，请重新打开。"));
        const int empty = int(game.clues.indexOf(0));
        const int clue = int(std::find_if(game.clues.begin(), game.clues.end(), [](int d) { return d != 0; })
                             - game.clues.begin());

        SudokuGame entered = training.saveSudoku(5, empty, game);
        QCOMPARE(entered.cells[empty], 5);
        QCOMPARE(*training.loadSudoku(), entered);
        // Repeating an entry must not write. The repeat passes the older `game`, yet yields
        // `entered` and leaves the change count as it was.
        const qint64 changes = store.changes();
        QCOMPARE(training.saveSudoku(5, empty, game), entered);
        QCOMPARE(store.changes(), changes);
        QCOMPARE(training.saveSudoku(0, empty, game).cells, game.cells);

        // Each pair breaks one rule: a clue cell, a digit outside 0 to 9, or an index outside 0 to
        // 80. Digit 0 is missing from the list because it erases.
        for (const auto &[digit, index] : {std::pair{5, clue}, {10, empty}, {-1, empty}, {5, 81}, {5, -1}})
            QCOMPARE(failureText([&] { training.saveSudoku(digit, index, game); }),
                     QStringLiteral("请选择空格并填入 1 至 9。"));
        // The content is the same and only the id differs, so the refusal must come from the id.
        SudokuGame stranger = game;
        stranger.id = QUuid::createUuid();
        QCOMPARE(failureText([&] { training.saveSudoku(1, empty, stranger); }),
                 QStringLiteral("数独题目已更新，请重新打开。"));

        const SudokuGame replaced = training.newSudoku(D::high, game.id);
        QVERIFY(replaced.id != game.id);
        QCOMPARE(replaced.difficulty, D::high);
    }

    void solvingPaysOnceUnderThePuzzlesID()
    {
        PuzzleStore store;
        TrainingStore &training = store.store();
        SudokuGame game = training.newSudoku(D::medium, std::nullopt);
        QList<int> solution;
        // Stopping at the first solution is enough here, since the table test covers uniqueness.
        QCOMPARE(countSudokuSolutions(game.clues, 1, solution), 1);
        // Taken from the clues before any entry is made, so the list still names the cells to fill
        // while `game.cells` changes.
        const QList<int> blanks = [&] {
            QList<int> indices;
            for (int i = 0; i < 81; ++i) {
                if (game.clues[i] == 0)
                    indices.append(i);
            }
            return indices;
        }();
        // Fill all but the last blank right, the last one with a repeated digit first.
        for (qsizetype i = 0; i + 1 < blanks.size(); ++i)
            game = training.saveSudoku(solution[blanks[i]], blanks[i], game);
        const int last = blanks.last();
        // Maps 4 to 5 and 9 to 1, so the result stays within 1 to 9 and differs from the right
        // digit. With the rest of the row correct, that digit already stands there, which
        // guarantees a conflict.
        const int wrong = solution[last] % 9 + 1;
        game = training.saveSudoku(wrong, last, game);
        QCOMPARE(game.remaining(), 0);
        QVERIFY(!game.conflicts().isEmpty());
        QVERIFY(!game.prize);

        game = training.saveSudoku(solution[last], last, game);
        const qint64 prize = GameRewards::defaultPrize(MiniGameKind::sudoku()).medium;
        // The inner parentheses keep the comma of the braces from splitting the macro's arguments.
        QCOMPARE(game.prize, (GameRewardResult{prize, QString()}));
        const QString eventID = "game_win:" + game.id.toString(QUuid::WithoutBraces).toUpper();
        QCOMPARE(store.winEvents(eventID), 1);
        const QList<WalletEvent> events = store.events();
        const auto win = std::find_if(events.begin(), events.end(), [&](const WalletEvent &e) { return e.id == eventID; });
        QCOMPARE(win->note, QStringLiteral("数独 · 中难度解出"));
        QCOMPARE(win->stars, prize);
        QCOMPARE(win->kind, WalletEvent::Kind::gameWin);

        // A finished game takes no further entries.
        QCOMPARE(training.saveSudoku(0, last, game), game);
        // The bare prefix matches a win of any puzzle, so the refused entry added no second
        // payment under another id either.
        QCOMPARE(store.winEvents("game_win:"), 1);
    }

    void aSolutionWithoutAnOfferIsSettledWithTheReason()
    {
        PuzzleStore store;
        TrainingStore &training = store.store();
        SudokuGame game = training.newSudoku(D::low, std::nullopt);
        QList<int> solution;
        countSudokuSolutions(game.clues, 1, solution);
        for (int i = 0; i < 81; ++i) {
            if (game.clues[i] == 0)
                game = training.saveSudoku(solution[i], i, game);
        }
        // The prize is set although it is worth 0 stars. That marks the puzzle as settled, with
        // the reason in place of a payment, and no win event is written.
        QCOMPARE(game.prize, (GameRewardResult{0, QStringLiteral("低难度练习")}));
        QCOMPARE(store.winEvents("game_win:"), 0);
    }

    void randomEntriesNeverTouchCluesAndErasingRestores()
    {
        QRandomGenerator random = propertyRandom();
        PuzzleStore store;
        TrainingStore &training = store.store();
        SudokuGame game = training.newSudoku(D::high, std::nullopt);
        for (int move = 0; move < 300; ++move) {
            const int index = random.bounded(81);
            const int digit = random.bounded(10);
            // Clue cells refuse entries, and a game with a prize ignores them, so neither could
            // pass the check that putting the old digit back restores the former game.
            if (game.clues[index] != 0 || game.prize)
                continue;
            const SudokuGame before = game;
            game = training.saveSudoku(digit, index, game);
            for (int i = 0; i < 81; ++i) {
                if (game.clues[i] != 0)
                    QCOMPARE(game.cells[i], game.clues[i]);
                QVERIFY(game.cells[i] >= 0 && game.cells[i] <= 9);
            }
            // Putting the former digit back gives the former game exactly.
            QCOMPARE(training.saveSudoku(before.cells[index], index, game), before);
            // The check above left the store at the former state, so the move is played again from
            // `before` to let the walk go on.
            game = training.saveSudoku(digit, index, before);
        }
    }

    void savedGameWithoutPrizeAndDamagedSaves()
    {
        PuzzleStore store;
        const SudokuGame game = store.store().newSudoku(D::low, std::nullopt);
        QVERIFY(!store.stored("sudoku")->contains("prize"));
        QCOMPARE(*store.store().loadSudoku(), game);
        // A damaged save is refused once; then there is no puzzle and a new one can begin.
        store.storeRaw("sudoku", "{\"id\":\"x\"}");
        QCOMPARE(failureText([&] { store.store().loadSudoku(); }), DamagedSaves::setAsideSentence);
        QVERIFY(!store.store().loadSudoku());
        // Valid JSON of the wrong shape, this time met by a save instead of a load: both paths
        // must refuse it with the same sentence and leave no puzzle behind.
        store.storeRaw("sudoku", "[]");
        QCOMPARE(failureText([&] { store.store().saveSudoku(1, 0, game); }), DamagedSaves::setAsideSentence);
        QVERIFY(!store.store().loadSudoku());
        QVERIFY(store.store().newSudoku(D::low, std::nullopt).id != game.id);
    }
};

KIVORA_REGISTER_TEST(SudokuTest)
#include "SudokuTest.moc"
