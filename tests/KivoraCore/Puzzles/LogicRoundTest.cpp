/*
 * Checks the rules of a logic round at two depths: first by applying moves straight to a
 * LogicRound and reading its JSON, then by sending moves through a TrainingStore that saves
 * rounds, raises revisions and settles prizes. apply answers whether a move was taken and must
 * leave a refused round as it was; saveLogicRound returns the round as it now stands, and that
 * copy has to go into the next call. Tests that need storage build their own PuzzleStore, so no
 * saved state passes between them. Cells, seats and slots count from 0 but levels from 1, so level
 * n is entry n - 1 of a layout table.
 */
#include "KivoraCore/Puzzles/LogicRound.h"
#include "KivoraCore/Puzzles/MirrorLayout.h"
#include "KivoraCore/Puzzles/NonogramLayout.h"
#include "KivoraCore/Puzzles/SeatLayout.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "tests/KivoraCore/Puzzles/PuzzleTestSupport.h"
#include "KivoraCore/Training/DamagedSaves.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

using D = ComputerDifficulty;
using LK = LogicGameKind;

/// The inked cells of a nonogram level: one stroke that solves it.
QList<int> inkOf(const NonogramLayout &layout)
{
    QList<int> cells;
    for (int i = 0; i < layout.pattern.size(); ++i) {
        if (layout.pattern[i])
            cells.append(i);
    }
    return cells;
}

// The reference points into the round and follows its later changes, so tests that need an old
// value copy it out. std::get throws std::bad_variant_access when the round holds another kind of
// puzzle.
template <class Puzzle>
const Puzzle &puzzleOf(const LogicRound &round)
{
    return std::get<Puzzle>(round.state.puzzle);
}

} // namespace

// Qt Test runs the private slots as separate tests, and a slot ending in _data supplies the rows
// for its namesake. randomMove sits under plain private so that it is not run as a test.
class LogicRoundTest : public QObject {
    Q_OBJECT

private slots:
    void kindsAndLevelCounts()
    {
        QCOMPARE(LK::allCases(), (std::array<LogicGameKind, 4>{LK::seating, LK::mirrors, LK::codeBreaker, LK::nonogram}));
        QCOMPARE(LogicGameKind::fromJson(QStringLiteral("codeBreaker")), LogicGameKind(LK::codeBreaker));
        QVERIFY_THROWS_EXCEPTION(DecodingError, LogicGameKind::fromJson(QStringLiteral("sudoku")));
        // Indexed by the enum's own value, so this relies on low, medium and high being 0, 1 and
        // 2.
        const std::array<int, 3> byDifficulty{5, 10, 30};
        for (D difficulty : allComputerDifficulties) {
            QCOMPARE(LogicGameKind(LK::seating).levelCount(difficulty), byDifficulty[size_t(difficulty)]);
            QCOMPARE(LogicGameKind(LK::mirrors).levelCount(difficulty), byDifficulty[size_t(difficulty)]);
            QCOMPARE(LogicGameKind(LK::nonogram).levelCount(difficulty), 6);
            QCOMPARE(LogicGameKind(LK::codeBreaker).levelCount(difficulty), 1);
        }
        QCOMPARE(LogicRound::storageKey(LK::mirrors, D::high, 12), QStringLiteral("logic.mirrors.high.12"));
    }

    void freshRounds()
    {
        const LogicRound nonogram(LK::nonogram, D::high, 2);
        // Cells are one flat list for the whole grid, 100 for this level, and exist before the
        // first stroke.
        QCOMPARE(puzzleOf<NonogramPuzzle>(nonogram).cells.size(), 100);
        QVERIFY(puzzleOf<NonogramPuzzle>(nonogram).strokes.isEmpty());
        const LogicRound seating(LK::seating, D::high, 3);
        // An empty seat is nullopt, since 0 is a valid animal.
        QCOMPARE(puzzleOf<SeatingPuzzle>(seating).seats, QList<std::optional<int>>(6, std::nullopt));
        QVERIFY(!puzzleOf<SeatingPuzzle>(seating).checked);
        QCOMPARE(seating.revision, 0);
        QVERIFY(!seating.prize);
    }

    void movesOfEachKind_data()
    {
        QTest::addColumn<int>("kind");
        // A script is a flat list of letter codes, each followed by its operands: 's' takes an
        // index into the level's animals and a seat, 'r' and 'w' take a cell, the others take
        // nothing. A letter is only looked for where a move starts, so an operand cannot be
        // mistaken for one.
        QTest::addColumn<QList<int>>("script"); // moves, see play(); the last one's result is checked
        QTest::addColumn<bool>("accepted");
        QTest::newRow("check with an empty seat") << int(LK::seating) << QList<int>{'s', 0, 0, 'c'} << false;
        // Accepted means only that the check was taken; whether the seating is right is a matter
        // for isSolved.
        QTest::newRow("check a full bench") << int(LK::seating) << QList<int>{'s', 0, 0, 's', 1, 1, 's', 2, 2, 'c'} << true;
        QTest::newRow("check twice") << int(LK::seating) << QList<int>{'s', 0, 0, 's', 1, 1, 's', 2, 2, 'c', 'c'} << false;
        QTest::newRow("rotate a floor tile") << int(LK::mirrors) << QList<int>{'r', 1} << false;
        QTest::newRow("rotate a mirror") << int(LK::mirrors) << QList<int>{'r', 4} << true;
        // Low level 1 is a 4 by 4 grid with cells 0 to 15, so 16 is the first index past the end.
        QTest::newRow("rotate off the grid") << int(LK::mirrors) << QList<int>{'r', 16} << false;
        QTest::newRow("light twice") << int(LK::mirrors) << QList<int>{'l', 'l'} << false;
        // The second stroke would put the same mark on the same cell. A stroke that changes
        // nothing is refused, or undo would later have a step with no effect.
        QTest::newRow("weave nothing new") << int(LK::nonogram) << QList<int>{'w', 0, 'w', 0} << false;
        QTest::newRow("undo without strokes") << int(LK::nonogram) << QList<int>{'u'} << false;
        // This row and the next send a move that belongs to another kind of puzzle, which must be
        // refused rather than throw.
        QTest::newRow("guess on a seating round") << int(LK::seating) << QList<int>{'g'} << false;
        QTest::newRow("light on a nonogram round") << int(LK::nonogram) << QList<int>{'l'} << false;
        QTest::newRow("guess with empty slots") << int(LK::codeBreaker) << QList<int>{'g'} << false;
    }

    void movesOfEachKind()
    {
        QFETCH(int, kind);
        QFETCH(QList<int>, script);
        QFETCH(bool, accepted);
        LogicRound round(LogicGameKind::Case(kind), D::low, 1);
        bool last = false;
        // The header has no increment because each move consumes its own operands. With {'s', 0,
        // 0, 'c'} the first pass takes i from 0 to 3 and the second from 3 to 4, which ends the
        // loop.
        for (qsizetype i = 0; i < script.size();) {
            const int code = script[i++];
            LogicMove move;
            switch (code) {
            case 's': {
                // Read in a statement of its own, because C++ does not fix the order in which
                // function arguments are evaluated and two script[i++] in one call could swap
                // animal and seat.
                const int animal = SeatLayout::levels(D::low).first().animals[script[i++]];
                move = LogicMove::seat(animal, script[i++]);
                break;
            }
            case 'r':
                move = LogicMove::rotate(script[i++]);
                break;
            case 'w':
                move = LogicMove::weave({script[i++]}, NonogramMark::ink);
                break;
            case 'c':
                move = LogicMove::checkSeats();
                break;
            case 'l':
                move = LogicMove::light();
                break;
            case 'u':
                move = LogicMove::undoWeave();
                break;
            // Takes 'g', but also any mistyped code, which would then be played as a guess.
            default:
                move = LogicMove::guess();
            }
            // The copy lets every refused move be checked for side effects, including one in the
            // middle of a script, while only the last result is compared with the row.
            const LogicRound before = round;
            last = round.apply(move);
            if (!last)
                QCOMPARE(round, before);
        }
        QCOMPARE(last, accepted);
    }

    void solvedTests()
    {
        // Seating: solved only once checked, and a later seat clears the check.
        LogicRound seating(LK::seating, D::low, 1);
        // The first pair spells out its type so that the element type of the list can be deduced
        // for the bare braces after it.
        for (const auto &[animal, seat] : {std::pair{0, 0}, {2, 1}, {1, 2}})
            QVERIFY(seating.apply(LogicMove::seat(animal, seat)));
        QVERIFY(!seating.isSolved());
        QVERIFY(seating.apply(LogicMove::checkSeats()));
        QVERIFY(seating.isSolved());
        // A solved round still takes moves as long as it has no prize; it is the prize that closes
        // a round, not the solution.
        QVERIFY(seating.apply(LogicMove::seat(1, 0)));
        QVERIFY(!seating.isSolved());

        // Mirrors: the right turn and the light; turning again switches the light off.
        LogicRound mirrors(LK::mirrors, D::low, 1);
        // Each turn of cell 4 toggles its place in flipped: {4} here, empty after the second turn,
        // {4} again after the third. The round ends with the right mirrors but is unsolved,
        // because the second turn put the light out and nothing lit it again.
        QVERIFY(mirrors.apply(LogicMove::rotate(4)));
        QVERIFY(!mirrors.isSolved());
        QVERIFY(mirrors.apply(LogicMove::light()));
        QVERIFY(mirrors.isSolved());
        QVERIFY(mirrors.apply(LogicMove::rotate(4)));
        QVERIFY(!puzzleOf<MirrorPuzzle>(mirrors).lightOn);
        QVERIFY(mirrors.apply(LogicMove::rotate(4)));
        QCOMPARE(puzzleOf<MirrorPuzzle>(mirrors).flipped, QSet<int>{4});
        QVERIFY(!mirrors.isSolved());

        // Nonogram: the pattern inked, crosses anywhere else.
        LogicRound nonogram(LK::nonogram, D::medium, 3);
        // All the ink goes down as one stroke, which is why a single undo is enough to make the
        // round unsolved.
        QVERIFY(nonogram.apply(LogicMove::weave(inkOf(NonogramLayout::levels(D::medium)[2]), NonogramMark::ink)));
        QVERIFY(nonogram.isSolved());
        QVERIFY(nonogram.apply(LogicMove::undoWeave()));
        QVERIFY(!nonogram.isSolved());

        // Fruit code: the answer as a guess.
        LogicRound code(LK::codeBreaker, D::medium, 1);
        const QList<int> answer = puzzleOf<FruitCode>(code).answer;
        for (int slot = 0; slot < answer.size(); ++slot)
            QVERIFY(code.apply(LogicMove::fruit(answer[slot], slot)));
        // Filling the slots with the right fruit is not enough; the row counts only once it is
        // guessed.
        QVERIFY(!code.isSolved());
        QVERIFY(code.apply(LogicMove::guess()));
        QVERIFY(code.isSolved());
    }

    void aSettledRoundTakesOnlyRestart()
    {
        LogicRound round(LK::codeBreaker, D::high, 1);
        // Set by hand, since apply on its own awards nothing. An amount of 0 settles the round
        // just as a paid prize does: what counts is that a prize is present.
        round.prize = GameRewardResult{0, QStringLiteral("本关已通关")};
        QVERIFY(!round.apply(LogicMove::fruit(1, 0)));
        const QUuid id = round.id;
        const QList<int> code = puzzleOf<FruitCode>(round).answer;
        // apply does not raise the revision, so it is given a value other than 0 here to make the
        // reset by restart visible.
        round.revision = 5;
        QVERIFY(round.apply(LogicMove::restart()));
        QVERIFY(round.id != id);
        QVERIFY(!round.prize);
        QCOMPARE(round.revision, 0);
        // Restart has to bring a different answer. A plain redraw that happened to repeat the old
        // code would fail here.
        QVERIFY(puzzleOf<FruitCode>(round).answer != code);
    }

    void jsonOfARound()
    {
        const LogicRound round(LK::codeBreaker, D::medium, 1);
        const QJsonObject json = round.toJson().toObject();
        QCOMPARE(json["kind"], "codeBreaker");
        QCOMPARE(json["difficulty"], "medium");
        QCOMPARE(json["level"], 1);
        QCOMPARE(json["revision"], 0);
        // An unsettled round leaves the key out altogether instead of writing null.
        QVERIFY(!json.contains("prize"));
        // The state is an object with exactly one key, the name of the kind, and the puzzle lies
        // beneath it under "_0".
        QCOMPARE(json["state"].toObject().keys(), QStringList{"codeBreaker"});
        QVERIFY(json["state"]["codeBreaker"]["_0"].isObject());
        QCOMPARE(LogicRound::fromJson(json), round);

        QJsonObject settled = json;
        settled["prize"] = QJsonObject{{"amount", 0}, {"reason", "本关已通关"}};
        QCOMPARE(LogicRound::fromJson(settled).prize, (GameRewardResult{0, QStringLiteral("本关已通关")}));

        QJsonObject twoCases = json;
        // With two kinds in the state there is no telling which puzzle is meant, so decoding must
        // refuse instead of picking one.
        twoCases["state"] = QJsonObject{{"seating", QJsonObject{}}, {"mirrors", QJsonObject{}}};
        // Written out with try and catch because the message is compared too. QFAIL leaves the
        // test when nothing is thrown.
        try {
            LogicRound::fromJson(twoCases);
            QFAIL("decoded");
        } catch (const DecodingError &error) {
            QCOMPARE(error.description(), QStringLiteral("Invalid number of keys found, expected one."));
        }
        QJsonObject otherKind = json;
        // Each part is valid alone, but the kind now says mirrors while the state still holds a
        // fruit code, so decoding has to compare the two.
        otherKind["kind"] = "mirrors";
        QVERIFY_THROWS_EXCEPTION(DecodingError, LogicRound::fromJson(otherKind));
        QJsonObject badLevel = json;
        // The fruit code has a single level per difficulty, which makes 2 out of range.
        badLevel["level"] = 2;
        QVERIFY_THROWS_EXCEPTION(DecodingError, LogicRound::fromJson(badLevel));
    }

    void openingLevels()
    {
        PuzzleStore store;
        TrainingStore &training = store.store();
        // With no difficulty or level given and nothing saved, the store falls back to low level
        // 1. It writes both the new round and the active selection at once.
        const LogicRound first = training.loadLogicRound(LK::mirrors);
        QCOMPARE(first.difficulty, D::low);
        QCOMPARE(first.level, 1);
        QVERIFY(store.stored("logic.mirrors.low.1"));
        QCOMPARE(*store.stored("logic.mirrors.active"), QByteArray(R"({"difficulty":"low","level":1})"));
        const qint64 changes = store.changes();
        // Equality covers the id, so the second call must have read the saved round and not made
        // another. The unchanged counter shows that it wrote nothing either.
        QCOMPARE(training.loadLogicRound(LK::mirrors), first);
        QCOMPARE(store.changes(), changes);

        // Makes low level 4 the active selection, so that the next call can show that its level is
        // not carried over to another difficulty.
        training.loadLogicRound(LK::mirrors, D::low, 4);
        const LogicRound medium = training.loadLogicRound(LK::mirrors, D::medium);
        QCOMPARE(medium.level, 1);
        QCOMPARE(*store.stored("logic.mirrors.active"), QByteArray(R"({"difficulty":"medium","level":1})"));

        // One below the first level, one past the ten medium mirror levels, and one past the
        // single fruit code level.
        for (const auto &[kind, difficulty, level] : {std::tuple{LK::mirrors, D::low, 0}, {LK::mirrors, D::medium, 11},
                                                      {LK::codeBreaker, D::low, 2}})
            QCOMPARE(failureText([&] { training.loadLogicRound(kind, difficulty, level); }), QStringLiteral("关卡编号无效。"));
    }

    void movesThroughTheStoreAndTheOneTimePrize()
    {
        PuzzleStore store;
        TrainingStore &training = store.store();
        const NonogramLayout &level = NonogramLayout::levels(D::medium)[1];
        LogicRound round = training.loadLogicRound(LK::nonogram, D::medium, 2);
        const qint64 prize = GameRewards::defaultPrize(MiniGameKind::logic(LK::nonogram)).medium;
        // Before the win this is the amount on offer; once the level has been paid, the same call
        // gives 0 and the reason.
        QCOMPARE(training.logicAwarded(round).amount, prize);

        // A refused move and a stale copy change nothing.
        const qint64 changes = store.changes();
        // Undo without strokes is refused, and the store hands back the round with its revision
        // still 0.
        QCOMPARE(training.saveLogicRound(LogicMove::undoWeave(), round), round);
        LogicRound played = training.saveLogicRound(LogicMove::weave({0}, NonogramMark::cross), round);
        QCOMPARE(played.revision, 1);
        QVERIFY(store.changes() > changes);
        // round still has revision 0 while the saved one has 1, so the move is dropped and the
        // caller gets the newer round to go on from.
        QCOMPARE(training.saveLogicRound(LogicMove::weave({1}, NonogramMark::cross), round), played);

        played = training.saveLogicRound(LogicMove::weave(inkOf(level), NonogramMark::ink), played);
        // The solving move settles the round in the same save, so prize and revision 2 arrive
        // together.
        QCOMPARE(played.prize, (GameRewardResult{prize, QString()}));
        QCOMPARE(played.revision, 2);
        // The event id is made of kind, difficulty and level, with no round id in it. A restarted
        // round therefore maps to the same event and the level pays once.
        QCOMPARE(store.winEvents("game_win:nonogram:medium-2"), 1);
        QCOMPARE(training.logicAwarded(played), (GameRewardResult{0, QStringLiteral("本关已通关")}));
        QCOMPARE(training.saveLogicRound(LogicMove::undoWeave(), played), played);

        // Restart and solve again: settled with nothing, no second event.
        LogicRound again = training.saveLogicRound(LogicMove::restart(), played);
        // Restart sets the revision to 0 and the save then raises it to 1, so the count does not
        // go on from 2.
        QCOMPARE(again.revision, 1);
        QVERIFY(again.id != played.id && !again.prize);
        again = training.saveLogicRound(LogicMove::weave(inkOf(level), NonogramMark::ink), again);
        QCOMPARE(again.prize, (GameRewardResult{0, QStringLiteral("本关已通关")}));
        // Asked with the bare prefix, so that a second win under a different id would be counted
        // as well.
        QCOMPARE(store.winEvents("game_win:"), 1);
    }

    void fruitCodesPayEachRoundOnce()
    {
        PuzzleStore store;
        TrainingStore &training = store.store();
        LogicRound round = training.loadLogicRound(LK::codeBreaker, D::high);
        const QList<int> answer = puzzleOf<FruitCode>(round).answer;
        // Each save raises the revision, so the returned round must replace the old one; sending
        // the same copy twice would have the second fruit dropped.
        for (int slot = 0; slot < answer.size(); ++slot)
            round = training.saveLogicRound(LogicMove::fruit(answer[slot], slot), round);
        round = training.saveLogicRound(LogicMove::guess(), round);
        const qint64 prize = GameRewards::defaultPrize(MiniGameKind::logic(LK::codeBreaker)).high;
        QCOMPARE(round.prize, (GameRewardResult{prize, QString()}));
        // Here the event id carries the round's own id, in capitals and without braces, so each
        // new code can be paid separately.
        const QString eventID = "game_win:" + round.id.toString(QUuid::WithoutBraces).toUpper();
        QCOMPARE(store.winEvents(eventID), 1);
        const QList<WalletEvent> events = store.events();
        QCOMPARE(events.first().note, QStringLiteral("密码侦探 · 高难度解出"));
        // The next code is a new round and can be paid again, within what the day's limit leaves.
        QCOMPARE(training.logicAwarded(round).amount, std::min(prize, GameRewards::defaultDailyLimit - prize));

        // At low difficulty the offer is 0: settled with the reason, no event.
        LogicRound practice = training.loadLogicRound(LK::codeBreaker, D::low);
        const QList<int> code = puzzleOf<FruitCode>(practice).answer;
        for (int slot = 0; slot < code.size(); ++slot)
            practice = training.saveLogicRound(LogicMove::fruit(code[slot], slot), practice);
        practice = training.saveLogicRound(LogicMove::guess(), practice);
        QCOMPARE(practice.prize, (GameRewardResult{0, QStringLiteral("低难度练习")}));
        // Still the one event from the high difficulty win above.
        QCOMPARE(store.winEvents("game_win:"), 1);
    }

    void unreadableOrMissingRounds()
    {
        PuzzleStore store;
        TrainingStore &training = store.store();
        const LogicRound round = training.loadLogicRound(LK::seating);
        // Changing the level also changes the storage key. Nothing has been saved for level 2, so
        // the store has no round to play the move on.
        LogicRound elsewhere = round;
        elsewhere.level = 2;
        QCOMPARE(failureText([&] { training.saveLogicRound(LogicMove::checkSeats(), elsewhere); }),
                 QStringLiteral("请重新打开这局游戏。"));
        // A damaged round is refused once and the level then starts fresh.
        store.storeRaw("logic.seating.low.1", "{\"id\":1}");
        QCOMPARE(failureText([&] { training.loadLogicRound(LK::seating); }), DamagedSaves::setAsideSentence);
        const LogicRound fresh = training.loadLogicRound(LK::seating);
        // A new id shows that the level was started over and not recovered.
        QVERIFY(fresh.id != round.id);
        store.storeRaw("logic.seating.low.1", "{\"id\":1}");
        // Saving runs into the same damage as loading. It must report it and clear the entry, not
        // overwrite it with the caller's copy.
        QCOMPARE(failureText([&] { training.saveLogicRound(LogicMove::checkSeats(), fresh); }),
                 DamagedSaves::setAsideSentence);
        QVERIFY(!store.stored("logic.seating.low.1"));
        // A selection naming a level the table lacks is passed over.
        store.storeRaw("logic.seating.active", R"({"difficulty":"low","level":99})");
        QCOMPARE(training.loadLogicRound(LK::seating).level, 1);
        // Valid JSON but not an object, so it counts as damage, unlike the readable selection
        // above that merely names an unknown level. It too is refused once, and the next load
        // works.
        store.storeRaw("logic.seating.active", "7");
        QCOMPARE(failureText([&] { training.loadLogicRound(LK::seating); }), DamagedSaves::setAsideSentence);
        QCOMPARE(training.loadLogicRound(LK::seating).level, 1);
    }

    void randomMovesOnEveryKindNeverBreakTheRound()
    {
        QRandomGenerator random = propertyRandom();
        for (LogicGameKind kind : LogicGameKind::allCases()) {
            for (D difficulty : allComputerDifficulties) {
                // Uses the highest level number of each difficulty, the upper end of what the
                // constructor has to accept.
                LogicRound round(kind, difficulty, kind.levelCount(difficulty));
                for (int i = 0; i < 150; ++i) {
                    const LogicRound before = round;
                    const LogicMove move = randomMove(random);
                    if (!round.apply(move)) {
                        QCOMPARE(round, before);
                        continue;
                    }
                    // Restart is the one move that may give a new id. The revision stays put
                    // because raising it is left to the store.
                    if (move.kind != LogicMove::Kind::restart) {
                        QCOMPARE(round.id, before.id);
                        QCOMPARE(round.revision, before.revision);
                    }
                    // Ties the order of the variant's alternatives to the order of the enum;
                    // adding a kind in only one of the two places breaks this.
                    QCOMPARE(int(round.state.puzzle.index()), int(kind.value()));
                    QCOMPARE(LogicRound::fromJson(round.toJson()), round);
                    // The answer is not checked; the call is there to run isSolved on whatever
                    // state the moves have reached.
                    round.isSolved();
                }
            }
        }
    }

private:
    // Moves are drawn without regard to the round's kind, and many operands lie just outside the
    // valid range, so refusals are exercised as much as accepted moves. The upper bound of bounded
    // is exclusive: bounded(-1, 7) gives -1 to 6.
    static LogicMove randomMove(QRandomGenerator &random)
    {
        switch (random.bounded(10)) {
        case 0:
            return LogicMove::seat(random.bounded(-1, 7), random.bounded(-1, 7));
        case 1:
            return LogicMove::rotate(random.bounded(-1, 50));
        case 2:
            // The first draw only decides whether the slot is emptied, one time in eight; the
            // fruit itself comes from a second draw.
            return LogicMove::fruit(random.bounded(-1, 7) < 0 ? std::nullopt : std::optional(random.bounded(7)),
                                    random.bounded(-1, 5));
        case 3:
            // The first cell can be -1 or 100, both off a grid of 100 cells, so one stroke can mix
            // a bad cell with a good one.
            return LogicMove::weave({random.bounded(-1, 101), random.bounded(100)}, NonogramMark(random.bounded(3)));
        case 4:
            return LogicMove::checkSeats();
        case 5:
            return LogicMove::light();
        case 6:
            return LogicMove::guess();
        case 7:
            return LogicMove::undoWeave();
        case 8:
            // Restart comes up about once in 200 moves. More often, and the rounds would be wiped
            // before reaching any depth.
            return random.bounded(20) == 0 ? LogicMove::restart() : LogicMove::guess();
        default:
            // Both numbers stay within 0 to 5 here, which gives seating rounds a better chance of
            // filling up than case 0 does.
            return LogicMove::seat(random.bounded(6), random.bounded(6));
        }
    }
};

// The .moc include below is needed because the Q_OBJECT class is declared in a .cpp file; without
// it the class's meta-object code would not be linked.
KIVORA_REGISTER_TEST(LogicRoundTest)
#include "LogicRoundTest.moc"
