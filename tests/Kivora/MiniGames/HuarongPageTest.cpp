/*
 * Tests the page model of the Huarong sliding puzzle against a real puzzle database: selection,
 * dragging, keys, winning, undo, restart and the answers to bad or missing saves. Each test builds
 * a fixture whose page has a store and is active, and therefore already shows the first level.
 * Tests that need another layout write a saved game into the database and load it through the
 * page. Since saves are replayed when read, such a layout has to be reached by real moves, which a
 * search over the levels provides.
 */
#include "Kivora/MiniGames/HuarongPageModel.h"
#include "KivoraCore/Training/DamagedSaves.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "tests/KivoraCore/Puzzles/PuzzleTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QJsonDocument>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

using P = HuarongPiece;
using HD = HuarongDirection;

// The member order matters: the spy's initializer needs a constructed page, and the database,
// declared first, is destroyed last, so it outlives the page that uses its store.
struct HuarongPageFixture {
    PuzzleStore database;
    HuarongPageModel page;
    QSignalSpy walletRefreshes{&page, &GamePageModel::walletRefreshRequested};

    HuarongPageFixture()
    {
        // The store is set before the page becomes active, so that activation has a database to
        // open the first level from.
        page.setStore(&database.store());
        page.setActive(true);
    }

    /// Saves `game` as the saved game of its level and opens it.
    void open(const HuarongGame &game)
    {
        // The save has to be in the database before load runs, since the page takes the game from
        // there and not from the argument.
        database.storeRaw("huarong.game." + game.level.id(), QJsonDocument(game.toJson().toObject()).toJson());
        page.load(game.level.id());
    }
};

/// Whether soldier 1 stands in the bottom-left corner and can go two cells right and nowhere else.
bool soldierCanOnlyGoTwoRight(const HuarongGame &game)
{
    // Bit n of the mask tells whether cell n is taken. The board is four cells wide, so cell 16
    // starts the bottom row, 17 to 19 are the rest of that row and 12 lies directly above 16.
    const quint32 others = game.occupancy(P::soldier1);
    const auto taken = [others](int cell) { return (others >> cell) & 1u; };
    // Cell 19 must be taken, or the soldier could go three cells; cell 12 must be taken, or it
    // could go up. Solved games are left out because a won game accepts no more moves.
    return game.anchor(P::soldier1) == 16 && !taken(17) && !taken(18) && taken(19) && taken(12) && !game.isSolved();
}

/// A game reached by legal moves from the start of a level (saves are replayed when they are
/// read), searched breadth first, in which soldier 1 can go two cells right and nowhere else.
std::optional<HuarongGame> gameWithTheSoldierInTheCorner()
{
    // Levels are tried in order and the first match is returned, so the result is the same on
    // every call. The search of one level checks layouts up to 29 single-cell slides from its
    // start and then gives up.
    for (const HuarongLevel &level : HuarongLevel::all()) {
        QList<HuarongGame> frontier{HuarongGame::fresh(level)};
        QSet<QByteArray> seen;
        for (int depth = 0; depth < 30 && !frontier.isEmpty(); ++depth) {
            QList<HuarongGame> next;
            for (const HuarongGame &game : std::as_const(frontier)) {
                if (soldierCanOnlyGoTwoRight(game))
                    return game;
                for (HuarongPiece piece : allHuarongPieces) {
                    for (HuarongDirection direction : allHuarongDirections) {
                        HuarongGame moved = game;
                        // The key is a byte copy of the anchors of all pieces, taken before the
                        // slide changes them. Two layouts that differ only by swapped soldiers
                        // therefore count as different.
                        const QByteArray key(reinterpret_cast<const char *>(moved.anchors.data()), sizeof(moved.anchors));
                        // The slide works on a copy, so the game in the frontier stays intact for
                        // the other pieces and directions. A result other than 1 means that the
                        // piece did not move the one cell asked for.
                        if (moved.slide(piece, direction, 1) == 1) {
                            const QByteArray movedKey(reinterpret_cast<const char *>(moved.anchors.data()),
                                                      sizeof(moved.anchors));
                            // Without the set of seen layouts, sliding a piece back and forth
                            // would make the frontier grow at each depth with layouts already
                            // checked.
                            if (!seen.contains(movedKey) && movedKey != key) {
                                seen.insert(movedKey);
                                next.append(moved);
                            }
                        }
                    }
                }
            }
            frontier = next;
        }
    }
    // Callers check for this empty result with QVERIFY before they open the game.
    return std::nullopt;
}

class HuarongPageTest : public QObject {
    Q_OBJECT

private slots:
    void firstLevelStartsWithTheExitSoldierSelected()
    {
        HuarongPageFixture fixture;
        QCOMPARE(fixture.page.levelID(), QStringLiteral("low-1"));
        // Only the first level is seen here to preselect the exit soldier; the levels chosen in
        // nextLevelAndDifficulties start with Cao Cao selected.
        QCOMPARE(fixture.page.selectedPiece(), P::soldier4);
        QCOMPARE(fixture.page.hint(), HuarongPageModel::firstLevelHint);
        QVERIFY(fixture.page.hasQuote());
        QCOMPARE(fixture.page.pieces().size(), 10);
        const QVariantMap cao = fixture.page.pieces().first().toMap();
        QCOMPARE(cao.value("name").toString(), QStringLiteral("曹操"));
        QCOMPARE(cao.value("image").toString(), QStringLiteral("HuarongCaoCao"));
    }

    void theDragRuleFollowsTheLongerAxis_data()
    {
        // The offsets are in the same unit as the cell size, which the test sets to 50. A drag of
        // 2.7 cells is 135 long, but two free cells limit it to 100.
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("distance");
        // A board where soldier 1 at cell 16 can go two cells right and nowhere else.
        QTest::newRow("right, capped at the free cells") << 2.7 * 50 << 10.0 << int(HD::right) << 100.0;
        QTest::newRow("right, less than a cell") << 20.0 << 5.0 << int(HD::right) << 20.0;
        // At 30 against -30 neither axis is longer and the vertical one wins. The drag then points
        // up, where cell 12 is taken, so the distance is 0 although right would be free.
        QTest::newRow("diagonal counts as vertical") << 30.0 << -30.0 << int(HD::up) << 0.0;
        QTest::newRow("blocked left") << -60.0 << 0.0 << int(HD::left) << 0.0;
        QTest::newRow("no movement") << 0.0 << 0.0 << int(HD::down) << 0.0;
    }

    void theDragRuleFollowsTheLongerAxis()
    {
        QFETCH(double, dx);
        QFETCH(double, dy);
        HuarongPageFixture fixture;
        // A layout where soldier 1 sits in the bottom-left corner with cells 17 and 18 free.
        const std::optional<HuarongGame> game = gameWithTheSoldierInTheCorner();
        QVERIFY(game);
        fixture.open(*game);
        // Confirms the layout first, so that a wrong start position is not mistaken for a wrong
        // drag rule.
        QCOMPARE(fixture.page.slideDistance(int(P::soldier1), int(HD::right)), 2);
        const HuarongPageModel::Drag drag = fixture.page.measureDrag(P::soldier1, dx, dy, 50);
        QTEST(int(drag.direction), "direction");
        QTEST(drag.distance, "distance");
    }

    void releasingMovesTheNearestWholeCells_data()
    {
        QTest::addColumn<double>("cells");
        QTest::addColumn<int>("moved");
        // With a cell size of 40, 0.49 cell is 19.6 and falls back to 0 cells, while 0.5 cell is
        // 20 and already moves one. A drag of 2.7 cells would round to 3 but ends at 2, the last
        // free cell.
        QTest::newRow("0.49 cell") << 0.49 << 0;
        QTest::newRow("0.5 cell") << 0.5 << 1;
        QTest::newRow("2.7 cells, two free") << 2.7 << 2;
    }

    void releasingMovesTheNearestWholeCells()
    {
        QFETCH(double, cells);
        HuarongPageFixture fixture;
        const std::optional<HuarongGame> game = gameWithTheSoldierInTheCorner();
        QVERIFY(game);
        fixture.open(*game);
        // Read after opening, because storing the save is itself a write and must not count
        // against the drag.
        const qint64 writes = fixture.database.changes();
        fixture.page.dragEnded(int(P::soldier1), cells * 40, 0, 40);
        // A drag selects its piece even when the release is too short to move it.
        QCOMPARE(fixture.page.selectedPiece(), P::soldier1);
        QTEST(fixture.page.steps() - game->steps(), "moved");
        // A release that moves nothing must not touch the database.
        if (fixture.page.steps() == game->steps())
            QCOMPARE(fixture.database.changes(), writes);
    }

    void solvingTheFirstLevelWinsOnceAndOffersTheNextLevel()
    {
        HuarongPageFixture fixture;
        // The first level: the exit soldier right, then Cao Cao down.
        QVERIFY(fixture.page.handleKey(Qt::Key_Right, Qt::NoModifier));
        QCOMPARE(fixture.page.hint(), HuarongPageModel::usualHint);
        // The arrow keys and W A S D move the selected piece, so the selection has to go from the
        // exit soldier to Cao Cao before the second key.
        fixture.page.select(int(P::caoCao));
        QVERIFY(fixture.page.handleKey(Qt::Key_S, Qt::NoModifier));
        QVERIFY(fixture.page.won());
        QCOMPARE(fixture.walletRefreshes.count(), 1);
        QCOMPARE(fixture.database.winEvents("game_win:huarong:low-1"), 1);
        QCOMPARE(fixture.page.nextLevelLabel(), QStringLiteral("下一关"));
        QVERIFY(!fixture.page.handleKey(Qt::Key_Up, Qt::NoModifier));

        // Undo takes the win back; the offer then says the level was won before.
        fixture.page.undo();
        QVERIFY(!fixture.page.won());
        // Undo reopens the game but not the reward: the booked win remains and turns the offer
        // into one for a level already won.
        QCOMPARE(fixture.page.quote()->reason, QStringLiteral("本关已通关"));
        QCOMPARE(fixture.page.selectedPiece(), P::caoCao);
    }

    void keysAreLeftAloneWithChordsAndWhileTheQuestionIsUp()
    {
        HuarongPageFixture fixture;
        QVERIFY(!fixture.page.handleKey(Qt::Key_Right, Qt::ControlModifier));
        QVERIFY(!fixture.page.handleKey(Qt::Key_Right, Qt::AltModifier));
        QVERIFY(fixture.page.handleKey(Qt::Key_Right, Qt::ShiftModifier));
        fixture.page.requestRestart();
        QVERIFY(fixture.page.confirmRestart());
        QVERIFY(!fixture.page.handleKey(Qt::Key_Left, Qt::NoModifier));
        // One step proves that only the Shift key press moved a piece; the presses with Ctrl or
        // Alt and the one during the question changed nothing.
        QCOMPARE(fixture.page.steps(), 1);
        fixture.page.setConfirmRestart(false);
        const QString before = fixture.page.gameID();
        fixture.page.restart();
        QCOMPARE(fixture.page.steps(), 0);
        // A restart makes a new game with its own ID instead of rewinding the old one, and it puts
        // the selection back on the exit soldier.
        QVERIFY(fixture.page.gameID() != before);
        QCOMPARE(fixture.page.selectedPiece(), P::soldier4);
    }

    void nextLevelAndDifficulties_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("label");
        QTest::newRow("last low") << "low-5" << "挑战中难度";
        QTest::newRow("third medium") << "medium-3" << "下一关";
        QTest::newRow("last of all") << "high-30" << "";
    }

    void nextLevelAndDifficulties()
    {
        QFETCH(QString, level);
        HuarongPageFixture fixture;
        fixture.page.chooseLevel(level);
        QCOMPARE(fixture.page.levelID(), level);
        QCOMPARE(fixture.page.selectedPiece(), P::caoCao);
        QTEST(fixture.page.nextLevelLabel(), "label");
    }

    void damagedSaveIsSetAsideAndTheLevelStartsAfresh()
    {
        HuarongPageFixture fixture;
        HuarongGame edited = *fixture.page.game();
        edited.history.append({P::soldier1, 0}); // a move that never happened
        // The JSON itself is well formed. Only replaying the history shows the damage, so this
        // covers more than a parsing error.
        fixture.database.storeRaw("huarong.game.low-1", QJsonDocument(edited.toJson().toObject()).toJson());
        fixture.page.load(QStringLiteral("low-1"));
        QCOMPARE(fixture.page.problem().value_or(QString()), DamagedSaves::setAsideSentence);
        // The edited copy carries the ID of the page's earlier game, so a different ID shows that
        // the page took over neither of them.
        QVERIFY(fixture.page.gameID() != edited.id.toString(QUuid::WithoutBraces));
        QCOMPARE(fixture.page.steps(), 0);
        QVERIFY(!fixture.page.won());
        QCOMPARE(fixture.database.winEvents("game_win:"), 0);
    }

    void failuresShowTheStoresSentence()
    {
        HuarongPageFixture fixture;
        // The saved row vanishes while the page still holds its copy. The slide to the right would
        // be legal on this level, so the message comes from the missing save and not from a
        // blocked piece.
        fixture.database.write([](Database &database) {
            database.execute(QStringLiteral("DELETE FROM rewardState WHERE key = 'huarong.game.low-1'"));
        });
        const QString before = fixture.page.gameID();
        fixture.page.slideSelected(int(HD::right));
        QCOMPARE(fixture.page.problem().value_or(QString()), QStringLiteral("请重新打开华容道关卡。"));
        // After a failed store call the page keeps the game it had, so the board does not go blank
        // beneath the message.
        QCOMPARE(fixture.page.gameID(), before);
    }
};

} // namespace

KIVORA_REGISTER_TEST(HuarongPageTest)
#include "HuarongPageTest.moc"
