/*
 * Checks the sliding block puzzle on its board of 4 columns and 5 rows, whose cells are numbered 0
 * to 19 row by row. Two breadth-first searches work on HuarongGame itself: one measures the fewest
 * steps of each level against a fixed ladder, the other returns a shortest solution that is then
 * replayed through the store. The remaining tests cover slide distances, random play with undo,
 * refused JSON and saved games. A piece's anchor is its top left cell, and the anchors are ordered
 * Cao Cao, Guan Yu, four generals, four soldiers.
 */
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Puzzles/HuarongGame.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "tests/KivoraCore/Puzzles/PuzzleTestSupport.h"
#include "KivoraCore/Training/DamagedSaves.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <algorithm>
#include <deque>
#include <unordered_map>

using namespace kivora;
using namespace kivora::testing;

namespace {

using D = ComputerDifficulty;
using P = HuarongPiece;
using HDir = HuarongDirection;

/// The fewest single-cell moves that bring Cao Cao onto the exit, by breadth-first search.
/// Pieces of one shape are interchangeable for the search, so a state keeps each shape's
/// anchors sorted; -1 when the exit cannot be reached.
int fewestHuarongSteps(const HuarongLevel &level)
{
    // The game is taken by value because sorting reorders its anchors; the caller's copy must keep
    // each piece where it is.
    const auto key = [](HuarongGame game) {
        std::sort(game.anchors.begin() + 2, game.anchors.begin() + 6);
        std::sort(game.anchors.begin() + 6, game.anchors.end());
        quint64 packed = 0;
        // An anchor is below 20 and fits in 5 bits, so ten of them take 50 of the 64 bits and two
        // different sorted layouts cannot share a key.
        for (int anchor : game.anchors)
            packed = packed << 5 | quint64(anchor);
        return packed;
    };
    HuarongGame start = HuarongGame::fresh(level);
    std::unordered_map<quint64, int> depth{{key(start), 0}};
    std::deque<HuarongGame> queue{start};
    while (!queue.empty()) {
        const HuarongGame game = queue.front();
        queue.pop_front();
        // Each queued game had its key entered in depth before it was pushed, so this lookup finds
        // a value and does not insert a zero.
        const int steps = depth[key(game)];
        if (game.isSolved())
            return steps;
        for (P piece : allHuarongPieces) {
            for (HDir direction : allHuarongDirections) {
                HuarongGame next = game;
                if (next.slide(piece, direction, 1) == 0)
                    continue;
                // The history plays no part in the key, and without this each queued copy would
                // carry its whole path along.
                next.history.clear();
                // The queue runs in order of steps, so the first time a key is entered is also the
                // shortest way to it. Later arrivals are dropped.
                if (depth.try_emplace(key(next), steps + 1).second)
                    queue.push_back(next);
            }
        }
    }
    return -1;
}

/// The table's ladder of fewest steps, level by level.
constexpr std::array<int, 45> huarongLadder{2,  4,  6,  8,  10, 12, 15, 18,  21,  24,  27,  30,  33,  36,  39,
                                            41, 44, 46, 49, 51, 54, 57, 59,  62,  64,  67,  69,  72,  75,  77,
                                            80, 82, 85, 88, 90, 93, 95, 98, 100, 103, 106, 108, 111, 113, 116};

HuarongLevel huarongLevel(const QString &id)
{
    for (const HuarongLevel &level : HuarongLevel::all()) {
        if (level.id() == id)
            return level;
    }
    // qFatal ends the whole run, so a mistyped id cannot pass as some other level, and no return
    // is needed after it.
    qFatal("no level %s", qPrintable(id));
}

/// A game of low-1 with the anchors replaced.
HuarongGame layout(std::array<int, 10> anchors)
{
    // Nothing checks the new anchors. Pieces may overlap, which the rows for the exit make use of
    // to clear more than two cells.
    HuarongGame game = HuarongGame::fresh(HuarongLevel::all().first());
    game.anchors = anchors;
    return game;
}

} // namespace

Q_DECLARE_METATYPE(kivora::HuarongGame)

class HuarongTest : public QObject {
    Q_OBJECT

private slots:
    void everyLevelIsSolvedInItsLaddersFewestSteps()
    {
        const QList<HuarongLevel> &levels = HuarongLevel::all();
        QCOMPARE(levels.size(), 45);
        QStringList report;
        for (qsizetype i = 0; i < levels.size(); ++i) {
            const int fewest = fewestHuarongSteps(levels[i]);
            report << levels[i].id() + QLatin1Char('=') + QString::number(fewest);
            // The ladder is matched by position, so the order of HuarongLevel::all() matters as
            // much as the layouts. For low-1, soldier 4 goes from 18 to 19 and Cao Cao from 9 down
            // to 13, which makes the first entry 2.
            QCOMPARE(fewest, huarongLadder[size_t(i)]);
        }
        qInfo().noquote() << "Huarong fewest steps:" << report.join(QLatin1Char(' '));
    }

    void levelTitlesAndIDs()
    {
        QCOMPARE(huarongLevel("low-3").title(), QStringLiteral("第 3 关"));
        QCOMPARE(huarongLevel("medium-3").title(), QStringLiteral("第 3 关"));
        QCOMPARE(huarongLevel("high-3").title(), QStringLiteral("第 3 关"));
        QCOMPARE(huarongLevel("high-30").title(), QStringLiteral("第 30 关 · 横刀立马"));
        const std::array<int, 10> crossing{1, 9, 0, 3, 8, 11, 13, 14, 16, 19};
        QCOMPARE(huarongLevel("high-30").anchors, crossing);
        QCOMPARE(huarongTitle(P::huangZhong), QStringLiteral("黄忠"));
        QCOMPARE(huarongTitle(P::soldier3), QStringLiteral("兵"));
    }

    void slideDistance_data()
    {
        QTest::addColumn<HuarongGame>("game");
        QTest::addColumn<int>("piece");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("distance");
        // low-1: Cao Cao on 9, the two empty cells are 17 and 19.
        const HuarongGame low1 = HuarongGame::fresh(HuarongLevel::all().first());
        // Cao Cao needs cells 5 and 6 to go up, and both are taken.
        QTest::newRow("blocked by a piece") << low1 << int(P::caoCao) << int(HDir::up) << 0;
        QTest::newRow("soldier into a free cell") << low1 << int(P::soldier4) << int(HDir::left) << 1;
        QTest::newRow("soldier down off the board") << low1 << int(P::soldier4) << int(HDir::down) << 0;
        QTest::newRow("soldier right into the free corner") << low1 << int(P::soldier4) << int(HDir::right) << 1;
        // Two soldiers stacked on one cell free four cells, so Cao Cao could go on past the exit.
        const HuarongGame exitRight = layout({12, 0, 2, 3, 4, 5, 10, 11, 10, 11});
        // Cao Cao on 12 covers 12, 13, 16 and 17, with 14, 15, 18 and 19 free. There is room for
        // two cells to the right, but anchor 13 is the exit, so the slide ends after one.
        QTest::newRow("Cao Cao stops on the exit") << exitRight << int(P::caoCao) << int(HDir::right) << 1;
        // The mirror case: from 14 the cells 12, 13, 16 and 17 are free, and the slide again ends
        // on 13.
        const HuarongGame exitLeft = layout({14, 0, 2, 3, 4, 5, 10, 11, 10, 11});
        QTest::newRow("Cao Cao stops on the exit from the right") << exitLeft << int(P::caoCao) << int(HDir::left) << 1;
        // Soldier 3 stands on 12 with cell 16 free below, so only the solved state can hold it
        // back.
        const HuarongGame solved = layout({13, 0, 2, 3, 4, 5, 10, 11, 12, 15});
        QTest::newRow("nothing moves once solved") << solved << int(P::soldier3) << int(HDir::down) << 0;
        // Free cells 12 and 16 below Ma Chao on 4 (cells 4 and 8).
        const HuarongGame column = layout({2, 0, 5, 10, 4, 11, 13, 17, 18, 19});
        // Ma Chao goes from 4 to 8 to 12 and then covers 12 and 16. The cell it leaves behind on
        // the way does not block it.
        QTest::newRow("general slides two cells") << column << int(P::maChao) << int(HDir::down) << 2;
        QTest::newRow("Guan Yu blocked below") << column << int(P::guanYu) << int(HDir::down) << 0;
        // Soldier 2 goes from 17 to 16, the first cell of the bottom row.
        QTest::newRow("soldier slides to the left edge") << column << int(P::soldier2) << int(HDir::left) << 1;
    }

    void slideDistance()
    {
        QFETCH(HuarongGame, game);
        QFETCH(int, piece);
        QFETCH(int, direction);
        QFETCH(int, distance);
        // The pieces and directions travel through the table as numbers and become enum values
        // again here.
        QCOMPARE(game.slideDistance(P(piece), HDir(direction)), distance);
    }

    void randomMovesKeepTheBoardLegalAndUndoRestoresEachState()
    {
        QRandomGenerator random = propertyRandom();
        for (const HuarongLevel &level : HuarongLevel::all()) {
            HuarongGame game = HuarongGame::fresh(level);
            QList<HuarongGame> before;
            // A solved game no longer moves, so going on after the exit would test nothing new.
            for (int move = 0; move < 200 && !game.isSolved(); ++move) {
                const P piece = allHuarongPieces[random.bounded(10)];
                const HDir direction = allHuarongDirections[random.bounded(4)];
                const HuarongGame previous = game;
                // Asks for 1 to 3 cells; the result is how many were really moved, which may be
                // fewer, or 0 when the way is blocked.
                const int moved = game.slide(piece, direction, 1 + random.bounded(3));
                for (int i = 0; i < moved; ++i)
                    before.append(previous);
                if (moved == 0) {
                    QCOMPARE(game, previous);
                    continue;
                }
                // Ten footprints on the board, apart, leaving two empty cells.
                QCOMPARE(std::popcount(game.occupancy()), 18);
                QVERIFY(HuarongGame::fromJson(game.toJson()) == game);
                // Every cell moved is one step that undo takes back.
                HuarongGame undone = game;
                // Works on a copy so that the random game itself goes on from the moved state. A
                // slide of two cells needs two undos to get back to the anchors and history from
                // before it.
                for (int i = 0; i < moved; ++i)
                    QVERIFY(undone.undo());
                QCOMPARE(undone.anchors, previous.anchors);
                QCOMPARE(undone.history, previous.history);
            }
        }
    }

    void decodingRefusesWhatNoGameHolds_data()
    {
        QTest::addColumn<QString>("change");
        // These texts are labels that the test below compares one by one. Its last branch takes
        // whatever is left, so a new row needs a branch of its own or it would just repeat the
        // case of piece 10.
        QTest::newRow("unknown level") << QStringLiteral("level=high-31");
        QTest::newRow("nine anchors") << QStringLiteral("anchors=9");
        QTest::newRow("overlapping pieces") << QStringLiteral("anchors=overlap");
        QTest::newRow("piece number 10") << QStringLiteral("piece=10");
    }

    void decodingRefusesWhatNoGameHolds()
    {
        QFETCH(QString, change);
        QJsonObject json = HuarongGame::fresh(HuarongLevel::all().first()).toJson().toObject();
        if (change == "level=high-31")
            json["level"] = "high-31";
        else if (change == "anchors=9")
            json["anchors"] = QJsonArray{9, 4, 2, 3, 11, 12, 0, 1, 8};
        else if (change == "anchors=overlap")
            json["anchors"] = QJsonArray{9, 4, 2, 3, 11, 12, 0, 1, 8, 9};
        else
            json["history"] = QJsonArray{QJsonObject{{"piece", 10}, {"previous", 0}}};
        QVERIFY_THROWS_EXCEPTION(DecodingError, HuarongGame::fromJson(json));
    }

    void unknownLevelNamesItsID()
    {
        try {
            HuarongLevel::fromJson(QStringLiteral("medium-11"));
            // Reached only when nothing was thrown; without it an accepted level would let the
            // test pass.
            QFAIL("decoded");
        } catch (const DecodingError &error) {
            QVERIFY(error.description().contains(QStringLiteral("未知的华容道关卡 medium-11")));
        }
    }

    void firstOpeningSavesLowOneAndReopeningWritesNothing()
    {
        PuzzleStore store;
        const HuarongGame first = store.store().loadHuarong();
        QCOMPARE(first.level.id(), QStringLiteral("low-1"));
        QCOMPARE(first.revision, 0);
        // The value is stored as JSON, so the quotes belong to it.
        QCOMPARE(*store.stored("huarong.active"), QByteArray("\"low-1\""));
        const qint64 changes = store.changes();
        QCOMPARE(store.store().loadHuarong(), first);
        QCOMPARE(store.changes(), changes);
        // Naming a level makes it the active one. Each level has its own saved game, so low-1
        // comes back below just as it was left.
        const HuarongGame other = store.store().loadHuarong(huarongLevel("high-30"));
        QCOMPARE(*store.stored("huarong.active"), QByteArray("\"high-30\""));
        QCOMPARE(other.anchors, huarongLevel("high-30").anchors);
        QCOMPARE(store.store().loadHuarong(HuarongLevel::all().first()), first);
    }

    void slidesUndoRestartAndTheOneTimePrize()
    {
        PuzzleStore store;
        const HuarongLevel medium1 = huarongLevel("medium-1");
        HuarongGame game = store.store().loadHuarong(medium1);
        // Before the first win this is the prize on offer; after it, the same call gives 0 and the
        // reason.
        QCOMPARE(store.store().huarongAwarded(medium1).amount, GameRewards::defaultPrize(MiniGameKind::huarong()).medium);

        // Play a shortest solution found by the search's moves, replayed through the store.
        const QList<HuarongAction> solution = shortestActions(medium1);
        for (const HuarongAction &action : solution) {
            // Each action is applied to the game the last save returned, because an outdated copy
            // would be ignored. One saved action raises the revision by one.
            const HuarongGame next = store.store().saveHuarong(action, game);
            QCOMPARE(next.revision, game.revision + 1);
            game = next;
        }
        QVERIFY(game.isSolved());
        QVERIFY(game.prize);
        QCOMPARE(game.prize->amount, GameRewards::defaultPrize(MiniGameKind::huarong()).medium);
        // The solution has 12 slides of one cell each, the same 12 that the ladder holds for this
        // level.
        QCOMPARE(game.bestSteps, 12);
        QCOMPARE(store.winEvents("game_win:huarong:medium-1"), 1);
        QCOMPARE(store.store().huarongAwarded(medium1), (GameRewardResult{0, QStringLiteral("本关已通关")}));

        // Solved: slides change nothing and write nothing.
        const qint64 changes = store.changes();
        QCOMPARE(store.store().saveHuarong(HuarongAction::slide(P::soldier1, HDir::left, 1), game), game);
        QCOMPARE(store.changes(), changes);

        // Undo takes back one cell and clears the prize; redoing wins again but pays nothing.
        game = store.store().saveHuarong(HuarongAction::undo(), game);
        QVERIFY(!game.prize && !game.isSolved());
        // The undo brought back the layout before the winning slide, so the last action of the
        // solution fits again.
        game = store.store().saveHuarong(solution.last(), game);
        QCOMPARE(*game.prize, (GameRewardResult{0, QStringLiteral("本关已通关")}));
        // The shorter prefix takes in all levels, so this also rules out a second win booked under
        // another one.
        QCOMPARE(store.winEvents("game_win:huarong:"), 1);

        // Restart: new id, revision 1, start layout, best kept.
        const HuarongGame restarted = store.store().saveHuarong(HuarongAction::restart(), game);
        QVERIFY(restarted.id != game.id);
        QCOMPARE(restarted.revision, 1);
        QCOMPARE(restarted.anchors, medium1.anchors);
        QVERIFY(restarted.history.isEmpty() && !restarted.prize);
        QCOMPARE(restarted.bestSteps, 12);

        // A stale copy is not applied.
        QCOMPARE(store.store().saveHuarong(HuarongAction::restart(), game), restarted);
    }

    void askingForMoreCellsThanFreeMovesOnlyTheFreeOnes()
    {
        PuzzleStore store;
        // high-1 leaves cells 10 and 15 free; soldier 2 stands on 14.
        HuarongGame game = store.store().loadHuarong(huarongLevel("high-1"));
        // Cao Cao covers 4 cells, Guan Yu 2, the four generals 8 and the four soldiers 4: 18 of
        // 20.
        QCOMPARE(std::popcount(game.occupancy()), 18);
        QCOMPARE(game.slideDistance(P::soldier1, HDir::up), 0);
        QCOMPARE(game.slideDistance(P::soldier2, HDir::right), 1);
        // Three cells are asked for, but right of 14 only 15 is free and the row ends there, so a
        // single step is recorded.
        const HuarongGame moved = store.store().saveHuarong(HuarongAction::slide(P::soldier2, HDir::right, 3), game);
        QCOMPARE(moved.steps(), 1);
        QCOMPARE(moved.revision, 1);
    }

    void missingOrUnreadableSavedGames()
    {
        PuzzleStore store;
        const HuarongGame game = store.store().loadHuarong();
        // Low-2 was never opened in this store, so there is no saved game that the action could
        // apply to.
        HuarongGame elsewhere = game;
        elsewhere.level = huarongLevel("low-2");
        QCOMPARE(failureText([&] { store.store().saveHuarong(HuarongAction::undo(), elsewhere); }),
                 QStringLiteral("请重新打开华容道关卡。"));
        // A saved level the table lacks, or a game that does not read, is refused once and
        // the level then starts fresh.
        store.storeRaw("huarong.active", "\"low-9\"");
        QCOMPARE(failureText([&] { store.store().loadHuarong(); }), DamagedSaves::setAsideSentence);
        // Only the note of the active level was damaged. Low-1's own game is still there and is
        // opened unchanged.
        QCOMPARE(store.store().loadHuarong(), game);
        store.storeRaw("huarong.game.low-1", "{\"id\":3}");
        QCOMPARE(failureText([&] { store.store().saveHuarong(HuarongAction::undo(), game); }),
                 DamagedSaves::setAsideSentence);
        const HuarongGame fresh = store.store().loadHuarong();
        // This time the game itself could not be read, so a new one with another id takes its
        // place.
        QVERIFY(fresh.id != game.id);
        QCOMPARE(fresh.revision, 0);
    }

private:
    /// A shortest solution as slides of one cell, rebuilt from a search that remembers parents.
    static QList<HuarongAction> shortestActions(const HuarongLevel &level)
    {
        // One layout the search reached, the index of the layout it came from and the slide
        // between the two.
        struct Node {
            HuarongGame game;
            qsizetype parent;
            HuarongAction action;
        };
        // The list is both the queue and the record of parents, so nothing is taken out of it.
        // Parent -1 marks the start; the undo stored there just fills the field and is never part
        // of the result.
        QList<Node> nodes{{HuarongGame::fresh(level), -1, HuarongAction::undo()}};
        std::unordered_map<quint64, bool> seen;
        // Unlike the key of fewestHuarongSteps, this one does not sort. Layouts that differ only
        // by two swapped soldiers count as two, which costs more states but leaves the shortest
        // length the same.
        const auto key = [](const HuarongGame &game) {
            quint64 packed = 0;
            for (int anchor : game.anchors)
                packed = packed << 5 | quint64(anchor);
            return packed;
        };
        seen[key(nodes[0].game)] = true;
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            if (nodes[i].game.isSolved()) {
                QList<HuarongAction> actions;
                // Walks from the solved layout back to the start. Prepending turns the slides into
                // the order of play.
                for (qsizetype at = i; nodes[at].parent >= 0; at = nodes[at].parent)
                    actions.prepend(nodes[at].action);
                return actions;
            }
            for (P piece : allHuarongPieces) {
                for (HDir direction : allHuarongDirections) {
                    HuarongGame next = nodes[i].game;
                    // The slide has to come first: it changes next, whose key is then entered. A
                    // blocked slide or a layout seen before ends this try.
                    if (next.slide(piece, direction, 1) == 0 || !seen.try_emplace(key(next), true).second)
                        continue;
                    next.history.clear();
                    // Appending may move the list's storage, which is why nodes are linked by
                    // index and not by pointer.
                    nodes.append({next, i, HuarongAction::slide(piece, direction, 1)});
                }
            }
        }
        // No solution was found. The caller's check that the game is solved then fails before it
        // asks for the last action.
        return {};
    }
};

KIVORA_REGISTER_TEST(HuarongTest)
#include "HuarongTest.moc"
