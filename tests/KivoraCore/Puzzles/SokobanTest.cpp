/*
 * Checks that the Sokoban levels are well formed and solvable, that steps and undo obey the rules,
 * and that games are kept, rewarded and recovered through the training store. Two breadth-first
 * searches support this: `fewestSokobanSteps` works on plain cell numbers and yields a step count,
 * while `solution` plays real games and yields the directions for a medium win. Both identify a
 * state by player and sorted boxes. The store tests feed the game returned by one save into the
 * next, because the store does not act on an outdated copy.
 */
#include "KivoraCore/Puzzles/SokobanGame.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "tests/KivoraCore/Puzzles/PuzzleTestSupport.h"
#include "KivoraCore/Training/DamagedSaves.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using namespace kivora;
using namespace kivora::testing;

namespace {

using D = ComputerDifficulty;
using SDir = SokobanDirection;

/// The fewest steps that solve a level, by breadth-first search over single steps, with the
/// number of states visited; -1 steps when it cannot be solved. A state is the player's
/// cell and the sorted box cells, one byte each, packed into one number.
std::pair<int, qsizetype> fewestSokobanSteps(const SokobanLevel &level)
{
    const int cells = level.width * level.height;
    // Neighbours are looked up once per cell and direction. -1 stands for no step, be it a wall or
    // the edge of the grid.
    std::vector<std::array<int, 4>> steps(static_cast<size_t>(cells));
    for (int cell = 0; cell < cells; ++cell) {
        for (int d = 0; d < 4; ++d)
            steps[size_t(cell)][size_t(d)] = level.neighbour(cell, allSokobanDirections[size_t(d)]).value_or(-1);
    }
    using Boxes = std::vector<int>;
    // The first box shifts the player up by 8 bits, and each further box shifts again: player 16
    // with a box on 17 gives 16 * 256 + 17 = 4113. Cells must stay below 256 and boxes at 7 or
    // fewer to fit 64 bits; the levels have at most 81 cells and 3 boxes.
    const auto pack = [](int player, const Boxes &boxes) {
        quint64 key = quint64(player);
        for (int box : boxes)
            key = key << 8 | quint64(box);
        return key;
    };
    Boxes goals(level.goals.begin(), level.goals.end());
    // Goals and boxes are both kept sorted, so that a plain vector comparison tells whether each
    // goal has a box.
    std::sort(goals.begin(), goals.end());
    Boxes start(level.initialBoxes.begin(), level.initialBoxes.end());
    std::sort(start.begin(), start.end());
    std::unordered_set<quint64> seen{pack(level.initialPlayer, start)};
    std::vector<std::pair<int, Boxes>> frontier{{level.initialPlayer, start}};
    // One round per number of steps. `frontier` holds the states first reached after `depth`
    // steps, so the first solved one found needs the fewest.
    for (int depth = 0; !frontier.empty(); ++depth) {
        std::vector<std::pair<int, Boxes>> following;
        for (const auto &[player, boxes] : frontier) {
            // The second value counts states discovered so far, including those queued but not yet
            // expanded.
            if (boxes == goals)
                return {depth, qsizetype(seen.size())};
            for (size_t d = 0; d < 4; ++d) {
                const int target = steps[size_t(player)][d];
                if (target < 0)
                    continue;
                Boxes moved = boxes;
                const auto box = std::find(moved.begin(), moved.end(), target);
                if (box != moved.end()) {
                    // A push needs the cell behind the box to exist, to be no wall and to hold no
                    // other box.
                    const int beyond = steps[size_t(target)][d];
                    if (beyond < 0 || std::find(moved.begin(), moved.end(), beyond) != moved.end())
                        continue;
                    *box = beyond;
                    // Boxes are interchangeable. Without sorting again, the same position would
                    // get several keys and be searched more than once.
                    std::sort(moved.begin(), moved.end());
                }
                // States are marked when queued, not when expanded, so one reached twice in the
                // same round enters `following` once. The key is built before `moved` is given
                // away.
                if (seen.insert(pack(target, moved)).second)
                    following.emplace_back(target, std::move(moved));
            }
        }
        frontier = std::move(following);
    }
    // The frontier ran empty: every reachable state was tried and none was solved.
    return {-1, qsizetype(seen.size())};
}

/// A search state of a game, packed as above.
quint64 sokobanKey(const SokobanGame &game)
{
    // The boxes are sorted before packing because a QSet has no fixed order; equal positions have
    // to give equal keys.
    QList<int> boxes(game.boxes.begin(), game.boxes.end());
    std::sort(boxes.begin(), boxes.end());
    quint64 key = quint64(game.player);
    for (int box : boxes)
        key = key << 8 | quint64(box);
    return key;
}

// Finds a level by its id. An unknown id ends the whole test run through qFatal, which does not
// return.
SokobanLevel sokobanLevel(const QString &id)
{
    for (const SokobanLevel &level : SokobanLevel::all()) {
        if (level.id() == id)
            return level;
    }
    qFatal("no level %s", qPrintable(id));
}

// Puts a set in ascending order so that it can be compared with a fixed list.
QList<int> sorted(const QSet<int> &cells)
{
    QList<int> list(cells.begin(), cells.end());
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

class SokobanTest : public QObject {
    Q_OBJECT

private slots:
    void everyLevelIsWellFormedAndSolvable()
    {
        const QList<SokobanLevel> &levels = SokobanLevel::all();
        // Checked first because the loop reads one entry of `sizes` per level.
        QCOMPARE(levels.size(), 45);
        const QList<std::pair<int, int>> sizes{
            {7, 5}, {8, 5}, {8, 6}, {8, 6}, {7, 5}, {7, 8}, {8, 8}, {8, 7}, {7, 8}, {7, 7}, {7, 9}, {10, 7}, {9, 9},
            {9, 9}, {9, 9}, {9, 7}, {9, 8}, {8, 7}, {7, 7}, {7, 8}, {9, 8}, {10, 7}, {9, 8}, {8, 8}, {9, 7}, {10, 7},
            {10, 7}, {8, 8}, {9, 8}, {9, 9}, {8, 8}, {8, 8}, {9, 9}, {9, 7}, {9, 8}, {8, 7}, {9, 7}, {8, 8}, {9, 8},
            {10, 7}, {9, 9}, {10, 7}, {9, 9}, {9, 9}, {9, 9}};
        QStringList report;
        for (qsizetype i = 0; i < levels.size(); ++i) {
            const SokobanLevel &level = levels[i];
            QCOMPARE(std::pair(level.width, level.height), sizes[i]);
            // One box on low, two on medium, three on high, with as many goals.
            const qsizetype boxes = level.difficulty == D::low ? 1 : level.difficulty == D::medium ? 2 : 3;
            QCOMPARE(level.initialBoxes.size(), boxes);
            QCOMPARE(level.goals.size(), boxes);
            // No box starts on a goal, and neither does the player.
            QVERIFY(!level.goals.intersects(level.initialBoxes) && !level.goals.contains(level.initialPlayer));
            for (int cell = 0; cell < level.width * level.height; ++cell) {
                const int row = cell / level.width;
                const int column = cell % level.width;
                // Each cell on the rim must be a wall, which closes the level on all four sides.
                if (row == 0 || row == level.height - 1 || column == 0 || column == level.width - 1)
                    QVERIFY2(level.walls.contains(cell), qPrintable(level.id()));
            }
            const auto [steps, states] = fewestSokobanSteps(level);
            // Rejects -1 for an unsolvable level and 0 for one that is solved at the start.
            QVERIFY2(steps > 0, qPrintable(level.id()));
            report << QStringLiteral("%1=%2(%3)").arg(level.id()).arg(steps).arg(states);
        }
        qInfo().noquote() << "Sokoban fewest steps (states searched):" << report.join(QLatin1Char(' '));
    }

    void firstLevelsAsGiven()
    {
        const SokobanLevel low1 = SokobanLevel::all().first();
        QCOMPARE(low1.id(), QStringLiteral("low-1"));
        QCOMPARE(low1.title(), QStringLiteral("第 1 关"));
        QCOMPARE(std::pair(low1.width, low1.height), std::pair(7, 5));
        // The rim of a 7 by 5 grid has 2 * (7 + 5) - 4 = 20 cells, so this level has no walls
        // inside.
        QCOMPARE(low1.walls.size(), 20);
        QCOMPARE(sorted(low1.goals), QList<int>{19});
        // Player 16, box 17 and goal 19 share row 2, so two steps to the right solve the level.
        // The store test below plays them.
        QCOMPARE(low1.initialPlayer, 16);
        QCOMPARE(sorted(low1.initialBoxes), QList<int>{17});
        const SokobanLevel medium1 = sokobanLevel("medium-1");
        QCOMPARE(medium1.initialPlayer, 36);
        QCOMPARE(sorted(medium1.initialBoxes), (QList<int>{11, 33}));
        QCOMPARE(sorted(medium1.goals), (QList<int>{8, 47}));
        const SokobanLevel high1 = sokobanLevel("high-1");
        QCOMPARE(high1.initialPlayer, 47);
        QCOMPARE(sorted(high1.initialBoxes), (QList<int>{20, 30, 31}));
        QCOMPARE(sorted(high1.goals), (QList<int>{21, 33, 51}));
    }

    void neighbours_data()
    {
        QTest::addColumn<int>("cell");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("neighbour"); // -1: none
        QTest::newRow("right of the player") << 16 << int(SDir::right) << 17;
        // The width is 7, so one row up is 16 - 7 = 9.
        QTest::newRow("up of the player") << 16 << int(SDir::up) << 9;
        QTest::newRow("left of the player") << 16 << int(SDir::left) << 15;
        // Cell 14 lies within the grid but is a wall, and a wall counts as no neighbour.
        QTest::newRow("left into the wall") << 15 << int(SDir::left) << -1;
        // Cell 7 begins row 1. Plain subtraction would lead to 6, the end of row 0, so the column
        // has to be looked at too.
        QTest::newRow("left across the edge") << 7 << int(SDir::left) << -1;
        QTest::newRow("right across the edge") << 13 << int(SDir::right) << -1;
        QTest::newRow("up off the grid") << 3 << int(SDir::up) << -1;
        QTest::newRow("down off the grid") << 31 << int(SDir::down) << -1;
    }

    void neighbours()
    {
        QFETCH(int, cell);
        QFETCH(int, direction);
        QFETCH(int, neighbour);
        QCOMPARE(SokobanLevel::all().first().neighbour(cell, SDir(direction)).value_or(-1), neighbour);
    }

    void levelJsonIsItsID()
    {
        for (const SokobanLevel &level : SokobanLevel::all()) {
            QCOMPARE(level.toJson(), QJsonValue(level.id()));
            // The stored form is the id alone, so decoding has to find the level among the known
            // ones; an unknown id throws.
            QCOMPARE(SokobanLevel::fromJson(level.id()), level);
        }
        try {
            SokobanLevel::fromJson(QStringLiteral("high-31"));
            QFAIL("decoded");
        } catch (const DecodingError &error) {
            QVERIFY(error.description().contains(QStringLiteral("未知的推箱子关卡 high-31")));
        }
    }

    void blockedSteps_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("direction");
        // Rows are joined with a bar. A hash is a wall, @ the player, $ a box, a dot a goal and a
        // space free floor.
        QTest::newRow("into a wall") << QStringLiteral("#####|#@$.#|#####") << int(SDir::up);
        QTest::newRow("box into a wall") << QStringLiteral("#####|#.@$#|#####") << int(SDir::right);
        // The player can push one box, not a row of two.
        QTest::newRow("box into a box") << QStringLiteral("######|#@$$.#|#  ..#|######") << int(SDir::right);
    }

    void blockedSteps()
    {
        QFETCH(QString, grid);
        QFETCH(int, direction);
        SokobanGame game = SokobanGame::fresh(SokobanLevel(D::low, 1, grid.split(u'|')));
        const SokobanGame before = game;
        QVERIFY(!game.move(SDir(direction)));
        // A blocked step must leave the game exactly as it was, without an entry to undo.
        QCOMPARE(game, before);
    }

    void randomStepsNeverBreakTheRulesAndUndoRestores()
    {
        QRandomGenerator random = propertyRandom();
        for (const SokobanLevel &level : SokobanLevel::all()) {
            SokobanGame game = SokobanGame::fresh(level);
            // Stops early on a solved game, which takes no more steps. The solving step itself
            // still goes through the checks below.
            for (int i = 0; i < 150 && !game.isSolved(); ++i) {
                const SokobanGame before = game;
                if (!game.move(allSokobanDirections[random.bounded(4)])) {
                    QCOMPARE(game, before);
                    continue;
                }
                // The boxes are a set, so two boxes landing on one cell would show up as a smaller
                // size.
                QCOMPARE(game.boxes.size(), level.initialBoxes.size());
                QVERIFY(!game.boxes.contains(game.player));
                QVERIFY(!level.walls.contains(game.player));
                QVERIFY(!game.boxes.intersects(level.walls));
                QCOMPARE(SokobanGame::fromJson(game.toJson()), game);
                // Undo is tried on a copy, so the random walk continues from the new position.
                SokobanGame undone = game;
                QVERIFY(undone.undo());
                QCOMPARE(undone, before);
            }
        }
    }

    void playingTheFirstLevelThroughTheStore()
    {
        PuzzleStore store;
        TrainingStore &training = store.store();
        SokobanGame game = training.loadSokoban();
        QCOMPARE(game.level.id(), QStringLiteral("low-1"));
        QCOMPARE(game.revision, 0);
        // The first load also records which level is active, stored as a JSON string with its
        // quotes.
        QCOMPARE(*store.stored("sokoban.active"), QByteArray("\"low-1\""));
        const qint64 changes = store.changes();
        // Loading again gives the same game and writes nothing, as the change counter shows.
        QCOMPARE(training.loadSokoban(), game);
        QCOMPARE(store.changes(), changes);

        // Each save applies one action and returns the stored result, which has to be passed to
        // the next save.
        game = training.saveSokoban(SokobanAction::move(SDir::right), game);
        game = training.saveSokoban(SokobanAction::move(SDir::right), game);
        // The box went from 17 over 18 to the goal on 19, and the player now stands on 18.
        QCOMPARE(sorted(game.boxes), QList<int>{19});
        QVERIFY(game.prize);
        QCOMPARE(game.bestSteps, 2);
        QCOMPARE(game.revision, 2);
        QCOMPARE(game.steps(), 2);
        QCOMPARE(game.lastMove(), std::optional(std::pair(SDir::right, true)));
        // low levels are practice: the win is booked with 0 tickets and the level is used up.
        QCOMPARE(*game.prize, (GameRewardResult{0, QStringLiteral("低难度练习")}));
        QCOMPARE(store.winEvents("game_win:sokoban:low-1"), 1);
        // The game keeps the result booked at the win, while a new query already answers that the
        // level has been cleared.
        QCOMPARE(training.sokobanAwarded(game.level), (GameRewardResult{0, QStringLiteral("本关已通关")}));

        const qint64 afterWin = store.changes();
        // Cell 11 above the player is free floor, so the step would be possible in an open game. A
        // solved game takes no move, comes back unchanged and causes no write.
        QCOMPARE(training.saveSokoban(SokobanAction::move(SDir::up), game), game);
        QCOMPARE(store.changes(), afterWin);

        game = training.saveSokoban(SokobanAction::undo(), game);
        // Undoing the winning step takes the prize off the game but keeps the best step count and,
        // as the event count below shows, the booked win.
        QVERIFY(!game.prize);
        QCOMPARE(sorted(game.boxes), QList<int>{18});
        QCOMPARE(game.player, 17);
        QCOMPARE(game.bestSteps, 2);

        // A longer second solution keeps the best and pays nothing.
        for (SDir d : {SDir::left, SDir::right, SDir::right})
            game = training.saveSokoban(SokobanAction::move(d), game);
        // One step was left after the undo. Left, right and right add three: the player goes 17,
        // 16, 17 and then pushes the box from 18 to 19.
        QCOMPARE(game.steps(), 4);
        QCOMPARE(*game.prize, (GameRewardResult{0, QStringLiteral("本关已通关")}));
        QCOMPARE(game.bestSteps, 2);
        // The prefix without a level id covers Sokoban wins on every level, so the second win was
        // booked nowhere.
        QCOMPARE(store.winEvents("game_win:sokoban:"), 1);

        const SokobanGame restarted = training.saveSokoban(SokobanAction::restart(), game);
        QVERIFY(restarted.id != game.id);
        // A restart is a new game with its own id, so its revision does not continue from the old
        // one. The best step count carries over.
        QCOMPARE(restarted.revision, 1);
        QVERIFY(restarted.history.isEmpty() && !restarted.prize);
        QCOMPARE(restarted.bestSteps, 2);
        // The copy from before the restart is stale now.
        QCOMPARE(training.saveSokoban(SokobanAction::undo(), game), restarted);
        const qint64 beforeUndo = store.changes();
        // Nothing to undo after a restart, so the game comes back unchanged and no write happens.
        QCOMPARE(training.saveSokoban(SokobanAction::undo(), restarted), restarted);
        QCOMPARE(store.changes(), beforeUndo);
    }

    void mediumWinsPayOnceAndLevelsKeepTheirGames()
    {
        PuzzleStore store;
        TrainingStore &training = store.store();
        const SokobanGame first = training.loadSokoban();
        const SokobanLevel medium1 = sokobanLevel("medium-1");
        SokobanGame game = training.loadSokoban(medium1);
        // Loading a given level also makes it the active one.
        QCOMPARE(*store.stored("sokoban.active"), QByteArray("\"medium-1\""));
        const qint64 prize = GameRewards::defaultPrize(MiniGameKind::sokoban()).medium;
        // Asked before the win, the store reports the full medium prize; the win then has to pay
        // the same amount.
        QCOMPARE(training.sokobanAwarded(medium1).amount, prize);
        for (SDir d : solution(medium1))
            game = training.saveSokoban(SokobanAction::move(d), game);
        QCOMPARE(game.prize, (GameRewardResult{prize, QString()}));
        QCOMPARE(store.winEvents("game_win:sokoban:medium-1"), 1);
        // The first level still has its own save, untouched by the play on the medium level.
        QCOMPARE(training.loadSokoban(SokobanLevel::all().first()), first);
    }

    void missingAndDamagedSaves()
    {
        PuzzleStore store;
        TrainingStore &training = store.store();
        SokobanGame game = training.loadSokoban();
        // Level low-2 was never loaded, so there is no stored game to apply an action to and the
        // save is refused.
        game.level = sokobanLevel("low-2");
        QCOMPARE(failureText([&] { training.saveSokoban(SokobanAction::undo(), game); }),
                 QStringLiteral("请重新打开推箱子关卡。"));
        QJsonObject json = SokobanGame::fresh(SokobanLevel::all().first()).toJson().toObject();
        // Both values are optional in the stored form and decode to nothing when absent.
        json.remove("prize");
        json.remove("bestSteps");
        const SokobanGame decoded = SokobanGame::fromJson(json);
        QVERIFY(!decoded.prize && !decoded.bestSteps);
        json["level"] = "high-31";
        QVERIFY_THROWS_EXCEPTION(DecodingError, SokobanGame::fromJson(json));
        json["level"] = "low-1";
        // Cell 0 is a corner and thus a wall of low-1, where no box can stand.
        json["boxes"] = QJsonArray{0};
        QVERIFY_THROWS_EXCEPTION(DecodingError, SokobanGame::fromJson(json));
        // An unreadable save is refused once and the level then starts fresh.
        store.storeRaw("sokoban.game.low-1", "{}");
        // The failing load also sets the bytes aside, which is why the next one succeeds with a
        // new game at revision 0.
        QCOMPARE(failureText([&] { training.loadSokoban(); }), DamagedSaves::setAsideSentence);
        QCOMPARE(training.loadSokoban().revision, 0);
        // The same for the active level: an unknown id is refused once, after which the store
        // returns to low-1.
        store.storeRaw("sokoban.active", "\"high-31\"");
        QCOMPARE(failureText([&] { training.loadSokoban(); }), DamagedSaves::setAsideSentence);
        QCOMPARE(training.loadSokoban().level.id(), QStringLiteral("low-1"));
    }

private:
    /// A shortest solution as directions, from a search that remembers how it got to each state.
    static QList<SDir> solution(const SokobanLevel &level)
    {
        // One reached state, the index of the state it came from and the step between them. The
        // start has parent -1, and its direction is never read.
        struct Node {
            SokobanGame game;
            qsizetype parent;
            SDir direction;
        };
        QList<Node> nodes{{SokobanGame::fresh(level), -1, SDir::up}};
        std::unordered_map<quint64, bool> seen{{sokobanKey(nodes[0].game), true}};
        // The list serves as the queue and grows during the loop. Access goes by index because an
        // append may move the elements. States are stored in order of distance, so the first
        // solved one gives a shortest path.
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            if (nodes[i].game.isSolved()) {
                QList<SDir> path;
                // Follows the parents from the solved state back to the start, so each direction
                // goes to the front.
                for (qsizetype at = i; nodes[at].parent >= 0; at = nodes[at].parent)
                    path.prepend(nodes[at].direction);
                return path;
            }
            for (SDir direction : allSokobanDirections) {
                SokobanGame next = nodes[i].game;
                // The path is kept in the parent links. Clearing the history keeps each stored
                // game small and does not affect the key.
                next.history.clear();
                // A blocked step fails at `move`, and a known position fails at `try_emplace`;
                // neither is queued.
                if (next.move(direction) && seen.try_emplace(sokobanKey(next), true).second)
                    nodes.append({next, i, direction});
            }
        }
        // The queue ran out without a solved state, so there are no directions to play.
        return {};
    }
};

KIVORA_REGISTER_TEST(SokobanTest)
#include "SokobanTest.moc"
