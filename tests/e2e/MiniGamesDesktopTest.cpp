/*
 * Drives one run of the program through its games with real keys and clicks, then reads the
 * child's wallet from disk to count the wins. One test slot sets up the desktop and the child,
 * starts the program and runs the private steps in a fixed order, since a step begins on the page
 * the one before it left. The steps share the window driver, the screen reader behind m_reader and
 * the X input. The Sokoban and Sudoku answers are computed at run time, and the ledger is opened
 * only after the program was told to quit.
 */
#include "tests/Kivora/MiniGames/PuzzleSolutions.h"
#include "tests/e2e/KivoraProcess.h"
#include "tests/e2e/LearningDesktop.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraCore/Puzzles/SokobanLevel.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/WalletEvent.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>

using namespace kivora;
using namespace kivora::test;
using kivora::testing::solveSokoban;
using kivora::testing::solveSudoku;

namespace {

const QString gamesChild = QStringLiteral("小满");
const QString gamesParentPIN = QStringLiteral("2468");

// Gives the activity journal as it stands on disk. A file that can't be opened counts as empty, so
// a caller can poll before the program has written its first line.
QByteArray gamesJournal()
{
    QFile file(AppPaths::dataRoot() + QStringLiteral("/activity.jsonl"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Maps a solver move to the arrow key that makes it. `right` leaves the switch and shares the last
// return, so the function returns a key on every path without a default case.
uint8_t keyOf(SokobanDirection direction)
{
    switch (direction) {
    case SokobanDirection::up:
        return XKeyInjector::Up;
    case SokobanDirection::down:
        return XKeyInjector::Down;
    case SokobanDirection::left:
        return XKeyInjector::Left;
    case SokobanDirection::right:
        break;
    }
    return XKeyInjector::Right;
}

} // namespace

/// A signed-in child plays in the real program's games area: the games row opens the shelf,
/// Sokoban level 1 is solved with real arrow keys (a shortest solution), a level is
/// restarted through the restart question, a Sudoku is filled with real arrow and digit
/// keys, and the wins stand once each in the signed ledger. Every game page is
/// photographed in each theme.
class MiniGamesDesktopTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this before the test slot and skips the slot if a check here fails.
    void initTestCase()
    {
        QVERIFY2(m_display.isConnected(), "no X display: run this test under xvfb-run");
        QVERIFY(m_input.isConnected());
    }

    void childPlaysAndWinsTheGames()
    {
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        desktop.enter();
        const QUuid child = LearningDesktop::setUpComputer(gamesParentPIN, gamesChild);
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        QVERIFY(reader.isConnected());
        m_reader = &reader;
        LearningDesktop window(reader, m_input, m_display);

        KivoraProcess kivora(QStringList{});
        QVERIFY(kivora.startOnDesktop(desktop));
        window.findWindow(kivora);
        // A QtTest macro returns only from the function it stands in, so a failure inside a helper
        // has to be asked for here before going on.
        if (QTest::currentTestFailed())
            return;
        // The journal, not the screen, tells that the today page came up; it is polled for up to
        // 30 s.
        QVERIFY2(LearningDesktop::waitUntil([] { return gamesJournal().contains("学习大厅"); }, 30000),
                 "the today page was never shown");
        // A resize on X takes effect later than the request, so the size is read back until it
        // matches. The photographs then share one window size.
        m_display.resize(window.window(), QSize(1100, 760));
        QTRY_COMPARE_WITH_TIMEOUT(m_display.size(window.window()), QSize(1100, 760), 5000);

        // The order matters: the restart step needs the Sokoban page the first step opened, and
        // leaves the level at 0 steps for the solving step. The later steps each go back to the
        // shelf themselves.
        for (const auto &step : {&MiniGamesDesktopTest::gamesRowOpensTheShelf,
                                 &MiniGamesDesktopTest::sokobanRestartsThroughTheQuestion,
                                 &MiniGamesDesktopTest::sokobanLevelOneIsSolvedWithKeys,
                                 &MiniGamesDesktopTest::sudokuIsFilledWithKeys,
                                 &MiniGamesDesktopTest::mirrorLevelOneIsLitWithTheMouse,
                                 &MiniGamesDesktopTest::otherPagesArePhotographed}) {
            if (QTest::currentTestFailed())
                break;
            (this->*step)(window);
        }
        if (QTest::currentTestFailed()) {
            qWarning().noquote() << "the program's errors:" << kivora.errorOutput();
            return;
        }
        if (QTest::currentTestFailed())
            return;
        window.quitWithPIN(kivora, gamesParentPIN);
        if (QTest::currentTestFailed())
            return;

        // Each win stands once in the ledger, whose signatures still hold.
        ChildProfiles profiles(AppPaths::dataRoot(), std::nullopt, DeviceSecret::walletKey(), false);
        const std::shared_ptr<TrainingStore> store = profiles.store(child);
        QVERIFY(store->isLocalWalletIntact());
        const QList<WalletEvent> events = store->walletEvents(std::nullopt).result();
        // Counts by the start of the id, so a win still counts when its id goes on after the
        // level's name.
        const auto wins = [&](const QString &prefix) {
            return std::count_if(events.cbegin(), events.cend(), [&](const WalletEvent &event) {
                return event.kind == WalletEvent::Kind::gameWin && event.id.startsWith(prefix);
            });
        };
        QCOMPARE(wins(QStringLiteral("game_win:sokoban:low-1")), 1);
        QCOMPARE(wins(QStringLiteral("game_win:mirrors:low-1")), 1);
        // Three in all: Sokoban, mirrors and one more, which leaves just the Sudoku among the
        // games played here. A win booked twice would raise the count.
        QCOMPARE(wins(QStringLiteral("game_win:")), 3);
    }

private:
    void gamesRowOpensTheShelf(LearningDesktop &window)
    {
        window.clickButton(QStringLiteral("小游戏"));
        window.waitFor(QStringLiteral("纸上军棋"));
        window.photographInEachTheme(QStringLiteral("games-shelf"));
        window.clickButton(QStringLiteral("推箱子"));
        window.waitFor(QStringLiteral("仓库地图"));
    }

    void sokobanRestartsThroughTheQuestion(LearningDesktop &window)
    {
        window.waitFor(QStringLiteral("本局 0 步"));
        // The solver works on the first level in the list, which has to be the one the page opens;
        // the ledger check later expects it as `low-1`.
        const QList<SokobanDirection> solution = solveSokoban(SokobanLevel::all().constFirst());
        // Guards first() below, which must not be called on an empty list.
        QVERIFY(!solution.isEmpty());
        // The first move of a solution is a legal one, so the counter must go from 0 to 1. That
        // gives the restart something to undo.
        m_input.tap(keyOf(solution.first()));
        window.waitFor(QStringLiteral("本局 1 步"));
        window.clickButton(QStringLiteral("重玩"));
        window.waitFor(QStringLiteral("从头开始这一关？"));
        window.clickButton(QStringLiteral("重新开始"));
        window.waitFor(QStringLiteral("本局 0 步"));
    }

    void sokobanLevelOneIsSolvedWithKeys(LearningDesktop &window)
    {
        const QList<SokobanDirection> solution = solveSokoban(SokobanLevel::all().constFirst());
        // The restart was answered with a button, so the map is clicked to have the keyboard
        // before the arrows are sent.
        focusControl(QStringLiteral("table"), QStringLiteral("仓库地图"));
        for (SokobanDirection direction : solution) {
            m_input.tap(keyOf(direction));
            // Spaces the key presses; a lost move would put all later ones out of step with the
            // solution.
            QTest::qWait(60);
        }
        window.waitFor(QStringLiteral("全部箱子已归位！"));
        window.photographInEachTheme(QStringLiteral("games-sokoban"));
    }

    void sudokuIsFilledWithKeys(LearningDesktop &window)
    {
        openFromShelf(window, QStringLiteral("数独"));
        window.clickButton(QStringLiteral("开始解题"));
        window.waitFor(QStringLiteral("数独棋盘"));
        window.photographInEachTheme(QStringLiteral("games-sudoku"));

        // The clues as the screen reader tells them: "7，题目数字" for a given 7.
        QList<int> clues(81, 0);
        // Counts the cells the reader lists. Without the check for 81, a cell it left out would
        // pass for an empty one, as `clues` starts with zeros.
        int found = 0;
        for (const ScreenReader::Control &control : m_reader->controls(LearningDesktop::application)) {
            const QRegularExpression cellName(QStringLiteral("^第 (\\d) 行，第 (\\d) 列$"));
            const QRegularExpressionMatch match = cellName.match(control.name);
            if (!match.hasMatch())
                continue;
            ++found;
            // Turns the 1-based row and column into a 0-based index, row by row: row 3, column 5
            // gives 2 * 9 + 5 - 1 = 22.
            const int index = (match.captured(1).toInt() - 1) * 9 + match.captured(2).toInt() - 1;
            if (control.description.contains(QStringLiteral("题目数字")))
                clues[index] = control.description.left(1).toInt();
        }
        QCOMPARE(found, 81);
        const QList<int> solution = solveSudoku(clues);
        QVERIFY(!solution.contains(0));

        // A click in the board's middle selects the centre cell; arrows walk from there to
        // each empty cell in turn.
        focusControl(QStringLiteral("table"), QStringLiteral("数独棋盘"));
        // Index 40 is row 4, column 4, counted from 0. `at` is the test's own record of the
        // selected cell and is never read back from the program, so each tap must move the
        // selection by one cell.
        int at = 40;
        for (int cell = 0; cell < 81; ++cell) {
            if (clues[cell] != 0)
                continue;
            // Rows first, then columns, and at most one loop of each pair runs. From 40 to cell 0,
            // four Up taps lead to 4 and four Left taps to 0. Clue cells are walked over but not
            // typed into.
            for (; at / 9 < cell / 9; at += 9)
                m_input.tap(XKeyInjector::Down);
            for (; at / 9 > cell / 9; at -= 9)
                m_input.tap(XKeyInjector::Up);
            for (; at % 9 < cell % 9; ++at)
                m_input.tap(XKeyInjector::Right);
            for (; at % 9 > cell % 9; --at)
                m_input.tap(XKeyInjector::Left);
            m_input.typeDigits(QString::number(solution[cell]));
            QTest::qWait(30);
        }
        window.waitFor(QStringLiteral("数独解出来了！"));
    }

    /// The first mirror level from the shelf: the mirror is turned and the light switched on
    /// where the screen reader says they are; the level is won and offers the next one.
    void mirrorLevelOneIsLitWithTheMouse(LearningDesktop &window)
    {
        openFromShelf(window, QStringLiteral("镜子点灯"));
        // A control's name holds its place and its state, so the new name after the click proves
        // that the mirror turned.
        window.clickButton(QStringLiteral("第 2 行，第 1 列，斜杠镜"));
        window.waitFor(QStringLiteral("第 2 行，第 1 列，反斜杠镜"));
        window.clickButton(QStringLiteral("开灯"));
        window.waitFor(QStringLiteral("第 2 行，第 3 列，已点亮的星星"));
        window.waitFor(QStringLiteral("下一关"));
        window.photographInEachTheme(QStringLiteral("games-mirrors"));
    }

    // These two games are only opened, not played, so they add nothing to the three wins counted
    // at the end.
    void otherPagesArePhotographed(LearningDesktop &window)
    {
        openFromShelf(window, QStringLiteral("华容道"));
        window.waitFor(QStringLiteral("华容道棋盘，出口在底部中央"));
        window.photographInEachTheme(QStringLiteral("games-huarong"));
        openFromShelf(window, QStringLiteral("字母雨"));
        window.waitFor(QStringLiteral("开始游戏"));
        window.photographInEachTheme(QStringLiteral("games-letter-rain"));
    }

    void openFromShelf(LearningDesktop &window, const QString &game)
    {
        // The catalogue tab of the strip, not the side column's button of the same name.
        std::optional<QRect> shelf;
        // Polls for up to 15 s. On failure the macro returns, so `shelf` holds a value when its
        // centre is clicked.
        QVERIFY2(LearningDesktop::waitUntil(
                     [&] {
                         shelf = m_reader->findButtonIn(LearningDesktop::application, QStringLiteral("小游戏标签页"),
                                                        QStringLiteral("小游戏"));
                         return shelf.has_value();
                     },
                     15000),
                 "no catalogue tab in the games' strip");
        m_input.click(shelf->center(), 1);
        window.clickButton(game);
    }

    /// Clicks a control that is no button (the boards take the focus on a click).
    void focusControl(const QString &role, const QString &name)
    {
        std::optional<QRect> place;
        QVERIFY2(LearningDesktop::waitUntil(
                     [&] { return (place = m_reader->find(LearningDesktop::application, role, name)).has_value(); },
                     15000),
                 qPrintable(name));
        m_input.click(place->center(), 1);
        // Leaves the program time to handle the click before the caller sends keys.
        QTest::qWait(200);
    }

    // Points to the reader that lives in childPlaysAndWinsTheGames(), so the helpers that use it
    // may run only from within that method.
    ScreenReader *m_reader = nullptr;
    XWindowProbe m_display;
    XKeyInjector m_input;
};

KIVORA_REGISTER_TEST(MiniGamesDesktopTest)
#include "MiniGamesDesktopTest.moc"
