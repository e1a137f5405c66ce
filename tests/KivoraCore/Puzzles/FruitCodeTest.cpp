/*
 * Drives the fruit guessing puzzle through its rules: how a code is drawn at each difficulty, how
 * a guess is scored, how the draft is filled and when a game ends. Tests that need a known answer
 * overwrite the drawn one through codeOf. A guess is built slot by slot with setFruit and handed
 * in with submitGuess, which empties the draft for the next one. A long run of random moves checks
 * the rules that hold after every move and that each state survives JSON.
 */
#include "KivoraCore/Puzzles/FruitCode.h"
#include "tests/KivoraCore/Puzzles/PuzzleTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

using D = ComputerDifficulty;

// Draws a real code first, so that the limit, the palette and the repeat rule come from the
// difficulty: high allows repeats, medium does not. Then it puts in the answer and an empty draft
// of the same length. Nothing checks the answer here, so callers must pass fruits the palette
// holds.
FruitCode codeOf(QList<int> answer, bool repeats = false)
{
    FruitCode code = FruitCode::random(repeats ? D::high : D::medium);
    code.answer = answer;
    code.draft = QList<std::optional<int>>(answer.size(), std::nullopt);
    return code;
}

} // namespace

class FruitCodeTest : public QObject {
    Q_OBJECT

private slots:
    void rulesByDifficulty()
    {
        // The draws are random, so one alone proves little. Three different fruits out of four, in
        // order, make just 24 codes at low, so over 30 rounds a restart that could repeat its code
        // would probably do so.
        for (int i = 0; i < 30; ++i) {
            const FruitCode low = FruitCode::random(D::low);
            QCOMPARE(low.answer.size(), 3);
            QCOMPARE(QSet<int>(low.answer.begin(), low.answer.end()).size(), 3);
            QVERIFY(std::all_of(low.answer.begin(), low.answer.end(), [](int f) { return f >= 0 && f < 4; }));
            QCOMPARE(low.limit, 9);
            QCOMPARE(low.draft, QList<std::optional<int>>(3, std::nullopt));
            const FruitCode medium = FruitCode::random(D::medium);
            QCOMPARE(QSet<int>(medium.answer.begin(), medium.answer.end()).size(), 4);
            QCOMPARE(medium.paletteCount, 6);
            const FruitCode high = FruitCode::random(D::high);
            QCOMPARE(high.limit, 8);
            QVERIFY(high.allowsRepeats);
            // A restart never draws the code it replaces.
            QVERIFY(FruitCode::random(D::low, low.answer).answer != low.answer);
        }
        const QJsonObject fresh = FruitCode::random(D::medium).toJson().toObject();
        // Empty slots are written as nulls, so the saved draft keeps the length of the answer.
        QCOMPARE(fresh["draft"], (QJsonArray{QJsonValue::Null, QJsonValue::Null, QJsonValue::Null, QJsonValue::Null}));
        QCOMPARE(fresh["history"], QJsonArray());
        QCOMPARE(fresh["limit"], 9);
    }

    void scoring_data()
    {
        QTest::addColumn<QList<int>>("code");
        QTest::addColumn<QList<int>>("guess");
        QTest::addColumn<int>("exact");
        QTest::addColumn<int>("misplaced");
        // Fruit 0 is in its slot; 2 and 1 are in the code but in other slots; 5 is not in it: 1
        // exact, 2 misplaced.
        QTest::newRow("mixed") << QList<int>{0, 1, 2, 3} << QList<int>{0, 2, 1, 5} << 1 << 2;
        // The first 1 is exact. That leaves 1, 2, 3 in the code for the guessed 2, 1, 1, so the 2
        // and one 1 are misplaced and the last 1 finds no partner.
        QTest::newRow("repeats counted once each") << QList<int>{1, 1, 2, 3} << QList<int>{1, 2, 1, 1} << 1 << 2;
        QTest::newRow("all right") << QList<int>{4, 5, 0, 1} << QList<int>{4, 5, 0, 1} << 4 << 0;
        QTest::newRow("nothing in common") << QList<int>{0, 1, 2} << QList<int>{3, 3, 3} << 0 << 0;
        // The exact match in slot 1 uses up the code's single 1, so the 1 guessed in slot 0 counts
        // for nothing.
        QTest::newRow("one fruit twice in the guess") << QList<int>{0, 1, 2, 3} << QList<int>{1, 1, 4, 4} << 1 << 0;
    }

    void scoring()
    {
        QFETCH(QList<int>, code);
        QFETCH(QList<int>, guess);
        QFETCH(int, exact);
        QFETCH(int, misplaced);
        const FruitCode::Guess scored = FruitCode::score(guess, code);
        QCOMPARE(scored.fruits, guess);
        QCOMPARE(scored.exact, exact);
        QCOMPARE(scored.misplaced, misplaced);
    }

    void fillingSlots_data()
    {
        QTest::addColumn<QList<int>>("draft"); // -1 for an empty slot
        QTest::addColumn<int>("fruit");        // -1 empties
        QTest::addColumn<int>("slot");
        QTest::addColumn<bool>("repeats");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QList<int>>("after");
        // Fruit 3 already lies in slot 2. Without repeats it moves to slot 0, and the 1 it pushes
        // out takes its old place.
        QTest::newRow("swap without repeats") << QList<int>{1, -1, 3, -1} << 3 << 0 << false << true << QList<int>{3, -1, 1, -1};
        QTest::newRow("move into an empty slot") << QList<int>{-1, -1, 3, -1} << 3 << 0 << false << true << QList<int>{3, -1, -1, -1};
        QTest::newRow("repeats stay") << QList<int>{3, 3, 3, -1} << 3 << 3 << true << true << QList<int>{3, 3, 3, 3};
        QTest::newRow("same fruit again") << QList<int>{2, -1, -1, -1} << 2 << 0 << false << false << QList<int>{2, -1, -1, -1};
        QTest::newRow("empty an empty slot") << QList<int>{-1, -1, -1, -1} << -1 << 1 << false << false << QList<int>{-1, -1, -1, -1};
        QTest::newRow("empty a slot") << QList<int>{5, -1, -1, -1} << -1 << 0 << false << true << QList<int>{-1, -1, -1, -1};
        // Fruits of a palette of 6 run from 0 to 5, so 6 is the first number refused, just as slot
        // 4 is the first one past a draft of four.
        QTest::newRow("fruit of the palette size") << QList<int>{-1, -1, -1, -1} << 6 << 0 << false << false << QList<int>{-1, -1, -1, -1};
        QTest::newRow("slot outside the draft") << QList<int>{-1, -1, -1, -1} << 1 << 4 << false << false << QList<int>{-1, -1, -1, -1};
    }

    void fillingSlots()
    {
        QFETCH(QList<int>, draft);
        QFETCH(int, fruit);
        QFETCH(int, slot);
        QFETCH(bool, repeats);
        QFETCH(bool, changed);
        QFETCH(QList<int>, after);
        FruitCode code = codeOf({0, 1, 2, 3}, repeats);
        // Turns the table's -1 into an empty slot, since the table's columns hold plain numbers.
        const auto slotList = [](const QList<int> &values) {
            QList<std::optional<int>> result;
            for (int v : values)
                result.append(v < 0 ? std::nullopt : std::optional(v));
            return result;
        };
        code.draft = slotList(draft);
        QCOMPARE(code.setFruit(fruit < 0 ? std::nullopt : std::optional(fruit), slot), changed);
        QCOMPARE(code.draft, slotList(after));
    }

    void winningAndLosing()
    {
        FruitCode code = codeOf({0, 1, 2, 3});
        QVERIFY(!code.isWon());
        QVERIFY(!code.submitGuess()); // empty slots
        // Each guess is 1, 2, 3, 0 against 0, 1, 2, 3, with no fruit in its slot. Eight of them
        // leave one of medium's nine guesses, so the game is still open and the ninth can win.
        for (int guess = 0; guess < 8; ++guess) {
            for (int slot = 0; slot < 4; ++slot)
                QVERIFY(code.setFruit((slot + 1) % 4, slot));
            QVERIFY(code.submitGuess());
            // The draft is empty again after a guess, which is why each setFruit of the next round
            // reports a change.
            QCOMPARE(code.draft, QList<std::optional<int>>(4, std::nullopt));
        }
        QVERIFY(!code.isOver());
        QVERIFY(!code.revealedAnswer());
        for (int slot = 0; slot < 4; ++slot)
            code.setFruit(slot, slot);
        QVERIFY(code.submitGuess());
        QVERIFY(code.isWon() && !code.isLost());
        QCOMPARE(code.revealedAnswer(), std::optional(code.answer));

        FruitCode lost = codeOf({0, 1, 2, 3});
        // The guess 5, 4, 3, 2 is never right, so the ninth one reaches the limit.
        for (int guess = 0; guess < 9; ++guess) {
            for (int slot = 0; slot < 4; ++slot)
                lost.setFruit(5 - slot, slot);
            lost.submitGuess();
        }
        QVERIFY(lost.isLost());
        QVERIFY(!lost.setFruit(1, 0));
        QVERIFY(!lost.submitGuess());
        QCOMPARE(lost.history.size(), 9);
    }

    void randomMovesKeepTheInvariantsAndRoundTrip()
    {
        QRandomGenerator random = propertyRandom();
        for (D difficulty : allComputerDifficulties) {
            for (int game = 0; game < 20; ++game) {
                FruitCode code = FruitCode::random(difficulty);
                for (int move = 0; move < 60; ++move) {
                    const FruitCode before = code;
                    // About one move in five submits. The others try fruits from -1 to
                    // paletteCount and slots from -1 to the draft's length, both one step out of
                    // range at either end, so refusals come up as well as changes.
                    const bool changed = random.bounded(5) == 0
                        ? code.submitGuess()
                        : code.setFruit(random.bounded(8) == 0 ? std::nullopt
                                                               : std::optional(random.bounded(-1, code.paletteCount + 1)),
                                        random.bounded(-1, int(code.answer.size()) + 1));
                    // A move that reports no change must leave the whole code as it was, not just
                    // the draft.
                    if (!changed)
                        QCOMPARE(code, before);
                    QCOMPARE(code.draft.size(), code.answer.size());
                    QVERIFY(code.history.size() <= code.limit);
                    if (!code.allowsRepeats) {
                        QList<int> filled;
                        for (const auto &slot : code.draft) {
                            if (slot)
                                filled.append(*slot);
                        }
                        // A set drops duplicates, so equal sizes mean that no fruit stands in two
                        // slots.
                        QCOMPARE(QSet<int>(filled.begin(), filled.end()).size(), filled.size());
                    }
                    QCOMPARE(FruitCode::fromJson(code.toJson()), code);
                }
            }
        }
    }

    void unreadableCodes()
    {
        QJsonObject json = FruitCode::random(D::low).toJson().toObject();
        json.remove("limit");
        QVERIFY_THROWS_EXCEPTION(DecodingError, FruitCode::fromJson(json));
        json = FruitCode::random(D::low).toJson().toObject();
        // One slot beside an answer of three does not fit.
        json["draft"] = QJsonArray{1};
        QVERIFY_THROWS_EXCEPTION(DecodingError, FruitCode::fromJson(json));
    }
};

KIVORA_REGISTER_TEST(FruitCodeTest)
#include "FruitCodeTest.moc"
