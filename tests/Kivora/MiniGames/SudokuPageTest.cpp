/*
 * These tests drive a SudokuPageModel through its public calls against a real PuzzleStore, without
 * any view. Each test builds its own fixture, which connects the page to the store and activates
 * it; most then start a puzzle, act on the selected cell and compare what the page reports with
 * the running game. The digits needed to win come from solving the puzzle's clues, so no test
 * depends on a particular puzzle. Cells are numbered row * 9 + column, from 0 to 80, and 0 stands
 * for an empty cell.
 */
#include "Kivora/MiniGames/SudokuPageModel.h"
#include "KivoraCore/Puzzles/MiniGameKind.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/GameRewards.h"
#include "KivoraCore/Wallet/RewardCatalogEdit.h"
#include "KivoraCore/Wallet/RewardRules.h"
#include "tests/Kivora/MiniGames/PuzzleSolutions.h"
#include "tests/KivoraCore/Puzzles/PuzzleTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

struct SudokuPageFixture {
    // Declared before the page because the page is handed this object's store: members are
    // destroyed in reverse order, so the store outlives the page using it.
    PuzzleStore database;
    SudokuPageModel page;
    // Must follow `page` in the member order, since the spy connects to it during construction. It
    // listens from before activation, so its count covers everything the fixture does.
    QSignalSpy walletRefreshes{&page, &GamePageModel::walletRefreshRequested};

    // The store is set before activation because turning active is when the page picks up the
    // stored puzzle, as aStalePageIsToldToReopen relies on.
    SudokuPageFixture()
    {
        page.setStore(&database.store());
        page.setActive(true);
    }

    /// Starts a puzzle and returns its solved grid.
    QList<int> startPuzzle(ComputerDifficulty difficulty = ComputerDifficulty::medium)
    {
        // The new game takes the picker's difficulty, so this has to come before startNewGame().
        page.setDifficulty(difficulty);
        page.startNewGame();
        // Solved from the clues rather than the current cells, so the result does not depend on
        // digits entered by the player.
        return solveSudoku(page.game()->clues);
    }

    // Index of the first given cell, found as the distance from the start of the list. With no
    // clue at all it would return the list's size, which is not a valid cell.
    int firstClue() const { return int(std::find_if(page.game()->clues.begin(), page.game()->clues.end(),
                                                     [](int digit) { return digit != 0; })
                                       - page.game()->clues.begin()); }
};

// QtTest runs each private slot as a test, and a slot named with the suffix _data supplies the
// rows for its namesake. Q_OBJECT in a .cpp file is why the generated .moc is included at the end.
class SudokuPageTest : public QObject {
    Q_OBJECT

private slots:
    void firstOpeningOffersAMediumPuzzle()
    {
        SudokuPageFixture fixture;
        QVERIFY(!fixture.page.hasGame());
        QCOMPARE(fixture.page.difficulty(), ComputerDifficulty::medium);
        QVERIFY(fixture.page.hasNextQuote());
        // Created after the fixture has activated the page, so the count of 1 below belongs to
        // starting the puzzle alone.
        QSignalSpy focus(&fixture.page, &GamePageModel::focusBoardRequested);
        fixture.startPuzzle();
        QVERIFY(fixture.page.hasGame());
        QCOMPARE(fixture.page.game()->difficulty, ComputerDifficulty::medium);
        // A new game selects its first empty cell. Several tests below rely on this to get an
        // editable cell without calling select().
        QCOMPARE(fixture.page.selected(), int(fixture.page.game()->cells.indexOf(0)));
        QCOMPARE(focus.count(), 1);
        QVERIFY(fixture.page.hasQuote());
    }

    // A difficulty that pays nothing shows the reason why, or no prize line at all when the
    // parents set its prize to 0: never a bare "可得 0 张心愿券".
    void offerLineOnlyWhenItSaysSomething_data()
    {
        QTest::addColumn<int>("difficulty");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("reason");
        QTest::newRow("low: practice") << int(ComputerDifficulty::low) << true << qint64(0) << "低难度练习";
        // The same amount of 0 gives opposite results in these two rows: with a reason the line is
        // shown, without one it is hidden.
        QTest::newRow("medium set to 0") << int(ComputerDifficulty::medium) << false << qint64(0) << "";
        QTest::newRow("high pays") << int(ComputerDifficulty::high) << true << qint64(3) << "";
    }

    void offerLineOnlyWhenItSaysSomething()
    {
        QFETCH(int, difficulty);
        QFETCH(bool, shown);
        QFETCH(qint64, amount);
        QFETCH(QString, reason);
        SudokuPageFixture fixture;
        const RewardCatalog before = fixture.database.store().appliedRules().catalog();
        RewardCatalog after = before;
        GameRewards rewards;
        rewards.dailyLimit = 5;
        // With these prizes medium pays 0 and high pays 3, which are the amounts the last two rows
        // expect.
        rewards.setPrize(MiniGameKind::sudoku(), GamePrize{true, 0, 3});
        after.gameRewards = rewards;
        // The edit is built from the difference between the two catalogs, so `before` has to be
        // read before anything is changed.
        fixture.database.store().saveCatalogEdit(RewardCatalogEdit::between(before, after));

        fixture.page.setDifficulty(ComputerDifficulty(difficulty));
        // The page was activated before the prizes were saved, and for the medium row
        // setDifficulty() leaves the picker where it already was, so the offer is read again
        // explicitly.
        fixture.page.refreshQuote();
        QCOMPARE(fixture.page.nextQuoteValue().value("amount").toLongLong(), amount);
        QCOMPARE(fixture.page.nextQuoteValue().value("reason").toString(), reason);
        QCOMPARE(fixture.page.hasNextQuote(), shown);
        fixture.startPuzzle(ComputerDifficulty(difficulty));
        // The running game's own quote follows the same rule as the offer for the next one.
        QCOMPARE(fixture.page.hasQuote(), shown);
    }

    void keysMoveTheSelectionAndEnterDigits_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("handled");
        // Cell 4 is row 0, column 4. At an edge the key does not wrap and does not move, yet it
        // still counts as handled.
        QTest::newRow("up on row 0 stays") << 4 << int(Qt::Key_Up) << 0 << 4 << true;
        QTest::newRow("down on row 8 stays") << 76 << int(Qt::Key_Down) << 0 << 76 << true;
        QTest::newRow("left on column 0 stays") << 36 << int(Qt::Key_Left) << 0 << 36 << true;
        QTest::newRow("right on column 8 stays") << 44 << int(Qt::Key_Right) << 0 << 44 << true;
        // Cell 40 is the centre, row 4, column 4; one row down is 40 + 9 = 49.
        QTest::newRow("down") << 40 << int(Qt::Key_Down) << 0 << 49 << true;
        QTest::newRow("shift right") << 40 << int(Qt::Key_Right) << int(Qt::ShiftModifier) << 41 << true;
        // Ctrl and Alt combinations are left unhandled, while Shift makes no difference to an
        // arrow key.
        QTest::newRow("ctrl right") << 40 << int(Qt::Key_Right) << int(Qt::ControlModifier) << 40 << false;
        QTest::newRow("alt left") << 40 << int(Qt::Key_Left) << int(Qt::AltModifier) << 40 << false;
    }

    void keysMoveTheSelectionAndEnterDigits()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        SudokuPageFixture fixture;
        fixture.startPuzzle();
        fixture.page.select(from);
        // QTEST compares with the named column of the current row, which is why "handled" and "to"
        // are not fetched above.
        QTEST(fixture.page.handleKey(key, modifiers, QString()), "handled");
        QTEST(fixture.page.selected(), "to");
    }

    void typedCharactersEnterOnlyOneToNine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("digit");
        QTest::newRow("7") << "7" << 7;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("letter") << "a" << 0;
        QTest::newRow("two digits") << "12" << 0;
        // Unicode counts this character as a decimal digit too, so a general digit test would let
        // it through.
        QTest::newRow("full-width digit") << "７" << 0;
    }

    void typedCharactersEnterOnlyOneToNine()
    {
        QFETCH(QString, text);
        SudokuPageFixture fixture;
        fixture.startPuzzle();
        const int cell = fixture.page.selected();
        // The key code is unknown, so the text alone decides. The cell starts empty, which makes
        // an expected 0 mean that nothing was entered.
        fixture.page.handleKey(Qt::Key_unknown, Qt::NoModifier, text);
        QTEST(fixture.page.game()->cells.at(cell), "digit");
    }

    void deleteKeysEraseAndCluesStayPut()
    {
        SudokuPageFixture fixture;
        fixture.startPuzzle();
        const int cell = fixture.page.selected();
        QVERIFY(!fixture.page.erasable());
        // 5 need not be the right digit here: a wrong one is stored as well, and may at most be
        // flagged as a repeat.
        fixture.page.enter(5);
        QVERIFY(fixture.page.erasable());
        QVERIFY(fixture.page.handleKey(Qt::Key_Delete, Qt::NoModifier, QString()));
        QCOMPARE(fixture.page.game()->cells.at(cell), 0);
        fixture.page.enter(5);
        QVERIFY(fixture.page.handleKey(Qt::Key_Backspace, Qt::NoModifier, QString()));
        QCOMPARE(fixture.page.game()->cells.at(cell), 0);

        // A clue cell can be selected but not changed; the key still counts as handled.
        const int clue = fixture.firstClue();
        fixture.page.select(clue);
        QVERIFY(!fixture.page.editable());
        const int given = fixture.page.game()->cells.at(clue);
        // given % 9 + 1 is a digit from 1 to 9 that differs from the given one: 4 becomes 5 and 9
        // becomes 1. An unchanged cell therefore proves the clue was kept.
        QVERIFY(fixture.page.handleKey(Qt::Key_unknown, Qt::NoModifier, QString::number(given % 9 + 1)));
        QCOMPARE(fixture.page.game()->cells.at(clue), given);
    }

    void aRepeatedDigitIsFlagged()
    {
        SudokuPageFixture fixture;
        fixture.startPuzzle();
        const int cell = fixture.page.selected();
        // A digit that its row already holds.
        const int row = cell / 9;
        int repeat = 0;
        // Stops at the first filled cell of the row. The selected cell is empty and is passed
        // over, so the digit comes from another column.
        for (int column = 0; column < 9 && repeat == 0; ++column)
            repeat = fixture.page.game()->cells.at(row * 9 + column);
        // Fails here if the row has no given digit, instead of entering 0 below, which would
        // merely clear the cell.
        QVERIFY(repeat != 0);
        fixture.page.enter(repeat);
        QVERIFY(fixture.page.hasConflicts());
        QVERIFY(fixture.page.repeated().at(cell).toBool());
        // Entering 0 empties the cell, and the conflict goes with it.
        fixture.page.enter(0);
        QVERIFY(!fixture.page.hasConflicts());
    }

    void fillingTheLastCellWinsOnce()
    {
        SudokuPageFixture fixture;
        const QList<int> solution = fixture.startPuzzle();
        for (int cell = 0; cell < 81; ++cell) {
            // Clue cells cannot be changed and already hold their digit, so the last editable cell
            // is the one that completes the grid.
            if (fixture.page.game()->clues.at(cell) != 0)
                continue;
            fixture.page.select(cell);
            fixture.page.enter(solution.at(cell));
        }
        QVERIFY(fixture.page.solved());
        // The spy has counted since the fixture was built, so 1 also means that neither starting
        // the puzzle nor any earlier digit asked for a refresh.
        QCOMPARE(fixture.walletRefreshes.count(), 1);
        QCOMPARE(fixture.database.winEvents("game_win:"), 1);
        fixture.page.select(0);
        // Once solved, the board takes no arrow keys, although select() still moves the selection.
        QVERIFY(!fixture.page.handleKey(Qt::Key_Right, Qt::NoModifier, QString()));
        QCOMPARE(fixture.page.selected(), 0);
    }

    void askingForANewPuzzleStartsOnTheGamesDifficulty()
    {
        SudokuPageFixture fixture;
        fixture.startPuzzle(ComputerDifficulty::high);
        fixture.page.setDifficulty(ComputerDifficulty::low);
        // While the picker differs from the game, each offer is read for its own difficulty.
        QCOMPARE(fixture.page.nextQuote()->amount, 0);
        QCOMPARE(fixture.page.nextQuote()->reason, QStringLiteral("低难度练习"));
        // quote() belongs to the running high game, so it keeps its prize while nextQuote()
        // follows the picker down to low.
        QVERIFY(fixture.page.quote()->amount > 0);
        fixture.page.askNewPuzzle();
        QVERIFY(fixture.page.choosing());
        // Asking for a new puzzle puts the picker back from low to the running game's high.
        QCOMPARE(fixture.page.difficulty(), ComputerDifficulty::high);
        // While the player is choosing, arrow keys are not handled by the board; closing the
        // choice gives them back.
        QVERIFY(!fixture.page.handleKey(Qt::Key_Right, Qt::NoModifier, QString()));
        fixture.page.setChoosing(false);
        QVERIFY(fixture.page.handleKey(Qt::Key_Right, Qt::NoModifier, QString()));
    }

    void aStalePageIsToldToReopen()
    {
        SudokuPageFixture fixture;
        fixture.startPuzzle();
        // A second page on the same store. Its new game replaces the stored puzzle while the first
        // page still holds the old one in memory.
        SudokuPageModel other;
        other.setStore(&fixture.database.store());
        other.setActive(true);
        other.startNewGame();
        // A copy, so the comparison after the refused entry is not the list against itself.
        const QList<int> before = fixture.page.game()->cells;
        fixture.page.enter(1);
        // value_or() turns a missing problem into an ordinary mismatch rather than an access to an
        // empty optional.
        QCOMPARE(fixture.page.problem().value_or(QString()), QStringLiteral("数独题目已更新，请重新打开。"));
        QCOMPARE(fixture.page.game()->cells, before);
        // Reopening the tab shows the stored puzzle.
        fixture.page.setActive(false);
        fixture.page.setActive(true);
        QCOMPARE(fixture.page.game()->id, other.game()->id);
    }
};

} // namespace

KIVORA_REGISTER_TEST(SudokuPageTest)
#include "SudokuPageTest.moc"
