/*
 * Tests the Sokoban page model on a real training database, along with the choice of the rabbit's
 * picture. The fixture gives the page a store and activates it, which opens the first level; tests
 * then move by direction or key and read back the steps, hint, offer and level. Winning runs use a
 * shortest solution computed from the level, so no move list is written down here. Such a solution
 * only fits a game that stands at the start of its level, which is why the tests undo or restart
 * before they use it again.
 */
#include "Kivora/MiniGames/SokobanMapItem.h"
#include "Kivora/MiniGames/SokobanPageModel.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "tests/Kivora/MiniGames/PuzzleSolutions.h"
#include "tests/KivoraCore/Puzzles/PuzzleTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

/// A Sokoban page on a real training database, shown (active).
struct SokobanPageFixture {
    // Declared before the page so that it is destroyed after it; the spy comes last because it
    // connects to the page.
    PuzzleStore database;
    SokobanPageModel page;
    QSignalSpy walletRefreshes{&page, &GamePageModel::walletRefreshRequested};

    SokobanPageFixture()
    {
        page.setStore(&database.store());
        page.setActive(true);
    }

    /// A direction that walks into a wall from the rabbit's start.
    int blockedDirection() const
    {
        // Needs a loaded game, as the pointer is not checked.
        const SokobanGame &game = *page.game();
        for (SokobanDirection direction : allSokobanDirections) {
            // A move that succeeds changes the game, so each direction is tried on a fresh copy
            // and the page's own game stays untouched.
            SokobanGame probe = game;
            if (!probe.move(direction))
                return int(direction);
        }
        // Reached when all directions are open; callers take a negative value as "no wall here".
        return -1;
    }

    // Plays through the page and not on the game directly, so each step takes the same way as a
    // player's move, with its saving and rewards. The results are not checked here.
    void play(const QList<SokobanDirection> &moves)
    {
        for (SokobanDirection direction : moves)
            page.move(int(direction));
    }
};

class SokobanPageTest : public QObject {
    Q_OBJECT

private slots:
    void firstOpeningShowsTheFirstLevelWithItsOffer()
    {
        SokobanPageFixture fixture;
        QVERIFY(fixture.page.hasGame());
        QCOMPARE(fixture.page.levelID(), QStringLiteral("low-1"));
        QCOMPARE(fixture.page.steps(), 0);
        QVERIFY(fixture.page.hasQuote());
        QCOMPARE(fixture.page.hint(), SokobanPageModel::usualHint);
        // Before the first step there is no last move to follow, and the rabbit shows its side
        // picture unmirrored.
        QCOMPARE(SokobanMapItem::rabbitPicture(*fixture.page.game()),
                 std::make_pair(QStringLiteral("SokobanRabbitSide"), false));
    }

    void anInactivePageLoadsNothingAndIgnoresKeys()
    {
        // Built by hand because the shared fixture activates its page at once, and this test needs
        // one that has never been active.
        PuzzleStore database;
        SokobanPageModel page;
        page.setStore(&database.store());
        QVERIFY(!page.hasGame());
        QVERIFY(!page.handleKey(Qt::Key_Up, Qt::NoModifier));
        page.setActive(true);
        // By now the page has had its chance to load a game, so the refused key is due to the page
        // being inactive and not to a missing game.
        page.setActive(false);
        QVERIFY(!page.handleKey(Qt::Key_Up, Qt::NoModifier));
    }

    void aBlockedMoveExplainsItselfUntilTheNextMove()
    {
        SokobanPageFixture fixture;
        // The first level whose rabbit starts beside a wall.
        for (const SokobanLevel &level : SokobanLevel::all()) {
            fixture.page.chooseLevel(level.id());
            if (fixture.blockedDirection() >= 0)
                break;
        }
        const int blocked = fixture.blockedDirection();
        // Also catches the case in which the loop ran through the whole table without finding a
        // wall beside the rabbit.
        QVERIFY(blocked >= 0);
        fixture.page.move(blocked);
        QCOMPARE(fixture.page.steps(), 0);
        QCOMPARE(fixture.page.hint(), SokobanPageModel::blockedHint);
        // The first step of a solution cannot be blocked, because the solver only follows moves
        // the game accepted. The level was just opened and has no steps, so the solution fits.
        const QList<SokobanDirection> solution = solveSokoban(fixture.page.game()->level);
        fixture.page.move(int(solution.first()));
        QCOMPARE(fixture.page.steps(), 1);
        QCOMPARE(fixture.page.hint(), SokobanPageModel::usualHint);
        // Back at the start, the same wall blocks again; an undo brings the usual hint back.
        fixture.page.undo();
        // The blocked direction was worked out at the start position and is valid again only
        // because the undo has brought the rabbit back there.
        fixture.page.move(blocked);
        QCOMPARE(fixture.page.hint(), SokobanPageModel::blockedHint);
        fixture.page.move(int(solution.first()));
        fixture.page.undo();
        QCOMPARE(fixture.page.hint(), SokobanPageModel::usualHint);
    }

    void keysMoveUnlessAChordOrTheQuestionIsUp_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("handled");
        QTest::newRow("arrow") << int(Qt::Key_Right) << int(Qt::NoModifier) << true;
        QTest::newRow("W A S D") << int(Qt::Key_D) << int(Qt::NoModifier) << true;
        QTest::newRow("shift with arrow") << int(Qt::Key_Right) << int(Qt::ShiftModifier) << true;
        // Keys with Ctrl, Alt or the Super key are left to shortcuts, while Shift makes no
        // difference to a move.
        QTest::newRow("ctrl with arrow") << int(Qt::Key_Right) << int(Qt::ControlModifier) << false;
        QTest::newRow("alt with arrow") << int(Qt::Key_Right) << int(Qt::AltModifier) << false;
        QTest::newRow("super with arrow") << int(Qt::Key_Right) << int(Qt::MetaModifier) << false;
        QTest::newRow("other key") << int(Qt::Key_Q) << int(Qt::NoModifier) << false;
    }

    void keysMoveUnlessAChordOrTheQuestionIsUp()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        SokobanPageFixture fixture;
        QTEST(fixture.page.handleKey(key, modifiers), "handled");
        fixture.page.setConfirmRestart(true);
        // The rows handled above matter most here: the same key is refused as soon as the restart
        // question is up.
        QVERIFY(!fixture.page.handleKey(key, modifiers));
    }

    void theWinningMoveRefreshesTheWalletOnceAndBooksOneWin()
    {
        SokobanPageFixture fixture;
        const QList<SokobanDirection> solution = solveSokoban(fixture.page.game()->level);
        fixture.play(solution);
        QVERIFY(fixture.page.finished());
        // The solution has several chances to refresh the wallet, one for each step, but only the
        // winning step may do so.
        QCOMPARE(fixture.walletRefreshes.count(), 1);
        QCOMPARE(fixture.database.winEvents("game_win:sokoban:low-1"), 1);
        QCOMPARE(SokobanMapItem::rabbitPicture(*fixture.page.game()).first, QStringLiteral("SokobanRabbitVictory"));
        QCOMPARE(fixture.page.nextLevelLabel(), QStringLiteral("下一关"));
        // Keys do nothing after the win.
        QVERIFY(!fixture.page.handleKey(Qt::Key_Up, Qt::NoModifier));

        // Undo brings the game back; the offer now says the level was won before, and a
        // second win pays nothing new but refreshes the wallet again.
        fixture.page.undo();
        QVERIFY(!fixture.page.finished());
        QCOMPARE(fixture.page.quote()->amount, 0);
        QCOMPARE(fixture.page.quote()->reason, QStringLiteral("本关已通关"));
        // The undo took back a single step, so repeating the last direction solves the level
        // again.
        fixture.page.move(int(solution.last()));
        QVERIFY(fixture.page.finished());
        QCOMPARE(fixture.walletRefreshes.count(), 2);
        // The wallet was refreshed a second time, yet the number of booked wins stays at one: the
        // reward belongs to the level and not to each win.
        QCOMPARE(fixture.database.winEvents("game_win:sokoban:low-1"), 1);
    }

    void restartAsksFirstOnlyWhileUnsolved()
    {
        SokobanPageFixture fixture;
        const QList<SokobanDirection> solution = solveSokoban(fixture.page.game()->level);
        fixture.page.move(int(solution.first()));
        const QString firstID = fixture.page.gameID();
        fixture.page.requestRestart();
        QVERIFY(fixture.page.confirmRestart());
        // Asking alone changes nothing; the running game keeps its ID until restart is called.
        QCOMPARE(fixture.page.gameID(), firstID);
        fixture.page.setConfirmRestart(false);
        // restart acts at once without asking; the question belongs to requestRestart.
        fixture.page.restart();
        QCOMPARE(fixture.page.steps(), 0);
        QVERIFY(fixture.page.gameID() != firstID);

        // The restart put the level back to its start, so the solution computed before the first
        // step fits again.
        fixture.play(solution);
        QVERIFY(fixture.page.finished());
        const QString wonID = fixture.page.gameID();
        fixture.page.requestRestart();
        QVERIFY(!fixture.page.confirmRestart());
        // A solved game has no progress to lose, so the request starts a new game straight away.
        QVERIFY(fixture.page.gameID() != wonID);
        // The best result outlives the restart. It equals the length of the solution, and the game
        // given up after one step does not count.
        QCOMPARE(fixture.page.bestSteps(), solution.size());
    }

    void nextLevelCrossesIntoTheNextDifficulty_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("next");
        QTest::newRow("within low") << "low-2" << "下一关" << "low-3";
        // Levels run from low-5 to medium-1 and from medium-10 to high-1, and the label then names
        // the harder difficulty instead of the next level.
        QTest::newRow("last low") << "low-5" << "挑战中难度" << "medium-1";
        QTest::newRow("last medium") << "medium-10" << "挑战高难度" << "high-1";
        // After the last level there is nothing to open, and openNextLevel leaves the page where
        // it is.
        QTest::newRow("last of the table") << "high-30" << "" << "high-30";
    }

    void nextLevelCrossesIntoTheNextDifficulty()
    {
        QFETCH(QString, level);
        SokobanPageFixture fixture;
        fixture.page.chooseLevel(level);
        QCOMPARE(fixture.page.levelID(), level);
        QTEST(fixture.page.nextLevelLabel(), "label");
        fixture.page.openNextLevel();
        QTEST(fixture.page.levelID(), "next");
    }

    void choosingADifficultyOpensItsFirstLevelAndLevelsResume()
    {
        SokobanPageFixture fixture;
        fixture.page.chooseLevel("medium-3");
        fixture.page.move(int(solveSokoban(fixture.page.game()->level).first()));
        // Choosing the difficulty that is already open keeps the current level instead of jumping
        // to its first.
        fixture.page.chooseDifficulty(int(ComputerDifficulty::medium));
        QCOMPARE(fixture.page.levelID(), QStringLiteral("medium-3"));
        fixture.page.chooseDifficulty(int(ComputerDifficulty::high));
        QCOMPARE(fixture.page.levelID(), QStringLiteral("high-1"));
        fixture.page.chooseDifficulty(int(ComputerDifficulty::medium));
        // Coming back from another difficulty opens the first level, not medium-3 where the player
        // left off.
        QCOMPARE(fixture.page.levelID(), QStringLiteral("medium-1"));
        fixture.page.chooseLevel("medium-3");
        // The step made earlier is still there, because each level keeps its own saved game.
        QCOMPARE(fixture.page.steps(), 1);
        // An unknown level ID is ignored and the open level stays.
        fixture.page.chooseLevel("nosuchlevel");
        QCOMPARE(fixture.page.levelID(), QStringLiteral("medium-3"));
    }

    void aStaleGameIsReplacedByTheStoredOne()
    {
        SokobanPageFixture fixture;
        // A second page on the same store opens the same saved game. Being declared after the
        // fixture, it is destroyed before the database.
        SokobanPageModel other;
        other.setStore(&fixture.database.store());
        other.setActive(true);
        const QList<SokobanDirection> solution = solveSokoban(fixture.page.game()->level);
        other.move(int(solution.first()));
        // The first page's copy is stale: the store answers with the stored game.
        fixture.page.move(int(solution.first()));
        // One step and not two: the stale page takes over the stored game and does not add its own
        // move to it.
        QCOMPARE(fixture.page.steps(), 1);
        QCOMPARE(fixture.page.gameID(), other.gameID());
    }

    void rowsReadOutTheMap()
    {
        SokobanPageFixture fixture;
        const SokobanGame &game = *fixture.page.game();
        const QStringList rows = fixture.page.rowDescriptions();
        QCOMPARE(rows.size(), game.level.height);
        // There is one description for each map row, and the spoken row numbers start at 1 while
        // the index starts at 0.
        for (int row = 0; row < rows.size(); ++row)
            QVERIFY(rows[row].startsWith(QStringLiteral("第 %1 行，").arg(row + 1)));
        // Joined so that the counts cover the whole map: exactly one rabbit, and as many crates as
        // the game holds.
        const QString all = rows.join(u'\n');
        QCOMPARE(all.count(QStringLiteral("小兔")), 1);
        QCOMPARE(all.count(QStringLiteral("木箱")), int(game.boxes.size()));
        QVERIFY(rows.first().contains(QStringLiteral("墙")));
    }

    void rabbitFollowsTheLastStep_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<bool>("pushed");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("mirrored");
        using D = SokobanDirection;
        QTest::newRow("up") << int(D::up) << false << "SokobanRabbitBack" << false;
        QTest::newRow("push up") << int(D::up) << true << "SokobanRabbitPushBack" << false;
        // Facing down has the same picture with or without a crate, unlike up and the sides, which
        // have a push picture.
        QTest::newRow("down") << int(D::down) << true << "SokobanRabbitFront" << false;
        QTest::newRow("left") << int(D::left) << false << "SokobanRabbitSide" << true;
        // Left and right share the side pictures: right shows them as they are and left mirrors
        // them.
        QTest::newRow("push left") << int(D::left) << true << "SokobanRabbitPushSide" << true;
        QTest::newRow("push right") << int(D::right) << true << "SokobanRabbitPushSide" << false;
    }

    void rabbitFollowsTheLastStep()
    {
        QFETCH(int, direction);
        QFETCH(bool, pushed);
        // The rabbit in the middle of a room, with crates around it or none.
        const QStringList withCrates{"#######", "#.....#", "#..$..#", "#.$@$.#", "#..$..#", "#.....#", "#######"};
        const QStringList empty{"#######", "#.....#", "#.....#", "#..@..#", "#.....#", "#.....#", "#######"};
        SokobanGame game = SokobanGame::fresh(SokobanLevel(ComputerDifficulty::low, 1, pushed ? withCrates : empty));
        QVERIFY(game.move(SokobanDirection(direction)));
        // Makes sure the room produced the wanted kind of step before the picture is judged; the
        // second part of the last move says whether a crate was pushed.
        QCOMPARE(game.lastMove()->second, pushed);
        const auto [picture, mirrored] = SokobanMapItem::rabbitPicture(game);
        QTEST(picture, "picture");
        QTEST(mirrored, "mirrored");
    }
};

} // namespace

KIVORA_REGISTER_TEST(SokobanPageTest)
#include "SokobanPageTest.moc"
