// The fruit-code board: the target slot, the palette, clear and try buttons, the caption,
// the revealed code and the attempts newest first.
#include "Kivora/LogicGames/FruitCodeBoardModel.h"
#include "tests/Kivora/LogicGames/LogicBoardsTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

// A code of 3 different fruits of 4 (apple, pear, grapes, cherries) with `limit` attempts,
// answer pear-grapes-apple, and `draft` in the slots.
LogicRoundValue codeRound(const QList<std::optional<int>> &draft = {std::nullopt, std::nullopt, std::nullopt},
                          const QList<QList<int>> &guesses = {}, int limit = 9)
{
    // The puzzle is built by hand instead of being played, so the answer is known and any history,
    // even a finished game, can be set up directly.
    FruitCode code;
    code.answer = {1, 2, 0};
    code.paletteCount = 4;
    code.limit = limit;
    for (const QList<int> &fruits : guesses) {
        // The score is worked out by the game's own rule, so the feedback texts checked below
        // follow from the fruits given.
        FruitCode::Guess guess = FruitCode::score(fruits, code.answer);
        guess.fruits = fruits;
        code.history.append(guess);
    }
    code.draft = draft;
    LogicRound round(LogicGameKind::codeBreaker, ComputerDifficulty::low, 1);
    // Replaces the puzzle that the new round came with.
    round.state.puzzle = code;
    return LogicRoundValue(round);
}

} // namespace

// As the model only sends moves and never edits its round, the draft stays as `codeRound` set it
// until the next `setRound`.
class FruitCodeBoardTest : public QObject {
    Q_OBJECT

private slots:
    void freshCodeTargetsTheFirstSlot()
    {
        FruitCodeBoardModel board;
        board.setRound(codeRound());
        // With nothing selected, the target is the first empty slot.
        QCOMPARE(board.targetSlot(), 0);
        QCOMPARE(board.caption(), QStringLiteral("第 1 次尝试"));
        QVERIFY(board.attempts().isEmpty());
        // Trying needs a full draft, and clearing needs a fruit in the target slot; here neither
        // is given.
        QVERIFY(!board.canGuess());
        QVERIFY(!board.canClear());
        QCOMPARE(board.slotAccessibleName(0), QStringLiteral("密码第 1 位，待填"));
        QCOMPARE(board.paletteCount(), 4);
    }

    void paletteFillsSlotsFromTheLeft()
    {
        FruitCodeBoardModel board;
        board.setRound(codeRound({3, std::nullopt, std::nullopt}));
        SentMoves sent(board);
        // Slot 0 already holds fruit 3, so slot 1 is the first empty one.
        QCOMPARE(board.targetSlot(), 1);
        board.pickFruit(2);
        QCOMPARE(sent.texts(), QStringList{"fruit 2@1"});
    }

    void fullDraftTargetsTheLastSlot()
    {
        FruitCodeBoardModel board;
        board.setRound(codeRound({0, 1, 2}));
        SentMoves sent(board);
        // With no empty slot left the target falls back to the last one, so clearing takes fruits
        // away from the right.
        QCOMPARE(board.targetSlot(), 2);
        QVERIFY(board.canGuess());
        QVERIFY(board.canClear());
        board.clearSlot();
        // Still sent after the clearing, because the draft the board shows has not been replaced
        // yet.
        board.guess();
        QCOMPARE(sent.texts(), (QStringList{"fruit -@2", "guess"}));
    }

    void selectedEmptySlotCannotBeClearedButIsFilled()
    {
        FruitCodeBoardModel board;
        board.setRound(codeRound({0, std::nullopt, std::nullopt}));
        SentMoves sent(board);
        // A selection goes before the first empty slot, which would be 1.
        board.tapSlot(2);
        QCOMPARE(board.targetSlot(), 2);
        QVERIFY(!board.canClear());
        // Sends nothing, as the later comparison shows: the only move is the fruit picked next.
        board.clearSlot();
        board.pickFruit(3);
        QCOMPARE(board.selected(), -1);
        QCOMPARE(sent.texts(), QStringList{"fruit 3@2"});
    }

    void clearingKeepsTheSelectionTryingDropsIt()
    {
        FruitCodeBoardModel board;
        board.setRound(codeRound({0, 1, 2}));
        SentMoves sent(board);
        board.tapSlot(0);
        board.clearSlot();
        // The selection stays after clearing, so the next fruit would go into the same slot.
        QCOMPARE(board.selected(), 0);
        board.guess();
        QCOMPARE(board.selected(), -1);
        QCOMPARE(sent.texts(), (QStringList{"fruit -@0", "guess"}));
    }

    void attemptsNewestFirst()
    {
        FruitCodeBoardModel board;
        // The answer is 1, 2, 0. Guess 0, 1, 3 has two right fruits, both misplaced; 1, 0, 3 has
        // one in place and one misplaced; 1, 2, 3 has two in place. The list starts with the last
        // of them.
        board.setRound(codeRound({std::nullopt, std::nullopt, std::nullopt}, {{0, 1, 3}, {1, 0, 3}, {1, 2, 3}}));
        const QVariantList attempts = board.attempts();
        QCOMPARE(attempts.size(), 3);
        QCOMPARE(attempts.at(0).toMap().value("number").toInt(), 3);
        QCOMPARE(attempts.at(2).toMap().value("number").toInt(), 1);
        QCOMPARE(attempts.at(0).toMap().value("feedback").toString(), QStringLiteral("位置对 2   仅水果对 0"));
        QCOMPARE(attempts.at(1).toMap().value("feedback").toString(), QStringLiteral("位置对 1   仅水果对 1"));
        QCOMPARE(attempts.at(2).toMap().value("fruitNames").toString(), QStringLiteral("苹果、梨、樱桃"));
        // The caption counts the attempt about to be made: three are behind, so it is the fourth.
        QCOMPARE(board.caption(), QStringLiteral("第 4 次尝试"));
    }

    void lostGameRevealsTheCodeClosed()
    {
        FruitCodeBoardModel board;
        // Two wrong guesses use up the limit of 2, which ends the game without a win.
        board.setRound(codeRound({std::nullopt, std::nullopt, std::nullopt}, {{0, 1, 3}, {1, 0, 3}}, 2));
        QVERIFY(board.over());
        QVERIFY(!board.won());
        QCOMPARE(board.caption(), QStringLiteral("本局密码"));
        // The draft is empty, so the fruit comes from the answer: slot 0 shows 1 and slot 2 shows
        // 0, the apple.
        QCOMPARE(board.slotFruit(0), 1);
        QCOMPARE(board.slotAccessibleName(2), QStringLiteral("密码第 3 位，苹果"));
        SentMoves sent(board);
        // A finished game takes no input: taps, fruits and tries neither send a move nor leave a
        // selection.
        board.tapSlot(0);
        board.pickFruit(0);
        board.guess();
        QVERIFY(sent.moves.isEmpty());
        QCOMPARE(board.selected(), -1);
    }

    void wonGameOpensTheChest()
    {
        FruitCodeBoardModel board;
        // The single guess equals the answer, so the game is over by the win, with eight of the
        // nine attempts unused.
        board.setRound(codeRound({std::nullopt, std::nullopt, std::nullopt}, {{1, 2, 0}}));
        QVERIFY(board.over());
        QVERIFY(board.won());
        QCOMPARE(board.caption(), QStringLiteral("本局密码"));
    }

    void selectionBeyondAShorterCodeIsDropped()
    {
        FruitCodeBoardModel board;
        // Four slots come from the draft alone, which makes index 3 selectable.
        LogicRoundValue fourSlots = codeRound({0, 1, 2, std::nullopt});
        board.setRound(fourSlots);
        board.tapSlot(3);
        QCOMPARE(board.selected(), 3);
        // The new round has slots 0 to 2. A kept selection of 3 would point past them, so it is
        // dropped and the target returns to the first empty slot.
        board.setRound(codeRound());
        QCOMPARE(board.selected(), -1);
        QCOMPARE(board.targetSlot(), 0);
    }
};

KIVORA_REGISTER_TEST(FruitCodeBoardTest)

#include "FruitCodeBoardTest.moc"
