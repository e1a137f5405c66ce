#include "tests/e2e/AccessibilityAudit.h"
#include "tests/e2e/GomokuBoardPicture.h"
#include "tests/e2e/KivoraProcess.h"
#include "tests/e2e/LearningDesktop.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/ScreenReaderEvents.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/GameRewards.h"
#include "KivoraCore/Wallet/WalletEvent.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QTest>

#include <algorithm>

using namespace kivora;
using namespace kivora::test;

namespace {

const QString gomokuChild = QStringLiteral("小岚");
const QString gomokuParentPIN = QStringLiteral("1470");
} // namespace

/// A signed-in child plays Gomoku against the computer at the low level in the real
/// program: the table page opens from the games shelf, the child's stones are placed with
/// real mouse clicks on the web board until five stand in a row, the win's prize is settled
/// (a practice at that level: no ticket is booked), and the finished game is replayed from
/// the archive. The signed ledger holds.
class GomokuTableDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_display.isConnected(), "no X display: run this test under xvfb-run");
        QVERIFY(m_input.isConnected());
    }

    void childWinsAgainstTheComputerAndReplaysTheGame()
    {
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        desktop.enter();
        const QUuid child = LearningDesktop::setUpComputer(gomokuParentPIN, gomokuChild);
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        QVERIFY(reader.isConnected());
        LearningDesktop window(reader, m_input, m_display);

        KivoraProcess kivora(QStringList{});
        openTheComputerTable(window, kivora, desktop);
        if (!QTest::currentTestFailed())
            playToAWin(reader, window);
        if (!QTest::currentTestFailed())
            replayFromTheArchive(reader, window);
        if (QTest::currentTestFailed()) {
            qWarning().noquote() << "the program's errors:" << kivora.errorOutput();
            return;
        }
        window.quitWithPIN(kivora, gomokuParentPIN);
        if (QTest::currentTestFailed())
            return;

        // The practice win booked no ticket, and the ledger's signatures still hold.
        ChildProfiles profiles(AppPaths::dataRoot(), std::nullopt, DeviceSecret::walletKey(), false);
        const std::shared_ptr<TrainingStore> store = profiles.store(child);
        QVERIFY(store->isLocalWalletIntact());
        const QList<WalletEvent> events = store->walletEvents(std::nullopt).result();
        QCOMPARE(std::count_if(events.cbegin(), events.cend(),
                               [](const WalletEvent &event) { return event.kind == WalletEvent::Kind::gameWin; }),
                 0);
    }

    /// A child who uses a screen reader hears the board: the status line, the table's
    /// buttons by their names, each point with what stands on it, and plays a stone with
    /// the arrow keys and Enter alone; the stone and the computer's answer are told as they
    /// happen, and the status line names the answer. A board whose tab is not shown shows
    /// nothing to the reader.
    void aScreenReaderHearsTheBoardAndTheKeyboardPlaysIt()
    {
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        desktop.enter();
        LearningDesktop::setUpComputer(gomokuParentPIN, gomokuChild);
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        QVERIFY(reader.isConnected());
        LearningDesktop window(reader, m_input, m_display);

        KivoraProcess kivora(QStringList{});
        openTheComputerTable(window, kivora, desktop);
        if (QTest::currentTestFailed())
            return;

        // The board's own page is read out inside the board's pane. (Qt's web engine 6.4 places
        // its page's nodes as if the web view stood at its window's top left corner, not where
        // it is on the screen: only names and order count.)
        QList<QRect> panes;
        QVERIFY2(LearningDesktop::waitUntil([&] { return !(panes = boardPanes(reader, nullptr)).isEmpty(); }, 30000),
                 qPrintable(window.describe()));
        const QString yourTurn = QStringLiteral("你执黑。轮到你走棋。");
        const auto heard = [&](const QString &name) -> std::optional<ScreenReader::Control> {
            const QList<ScreenReader::Control> controls = reader.controls(LearningDesktop::application);
            bool inBoard = false;
            for (const ScreenReader::Control &control : controls) {
                inBoard = inBoard || control.name == QStringLiteral("棋盘");
                if (inBoard && control.name == name)
                    return control;
            }
            return std::nullopt;
        };
        QVERIFY2(LearningDesktop::waitUntil([&] { return heard(yourTurn).has_value(); }, 90000),
                 qPrintable(window.describe()));
        // The page's tree reaches the reader a part at a time.
        const auto readsWhole = [&] {
            const std::optional<ScreenReader::Control> restart = heard(QStringLiteral("重新开始"));
            return restart && ScreenReader::isButton(restart->role) && heard(QStringLiteral("第8行第8列，空"))
                && heard(QStringLiteral("第15行第15列，空"));
        };
        QVERIFY2(LearningDesktop::waitUntil(readsWhole, 30000), qPrintable(window.describe()));
        // Nothing on the table's screen, the board's page included, is unnamed or misread.
        AccessibilityAudit audit;
        audit.judge(QStringLiteral("五子棋：棋桌"), reader.controls(LearningDesktop::application));
        QVERIFY2(audit.faults().isEmpty(), qPrintable(audit.faults().join(u'\n')));

        // Into the page (a click on its margin beside the board, which plays nothing), Tab to
        // the board's focus point (the middle), one to the right, Enter.
        ScreenReaderEvents events(reader);
        m_input.click(QPoint(panes.first().left() + 4, panes.first().center().y()), 1);
        QTest::qWait(300);
        m_input.tap(XKeyInjector::Tab);
        QTest::qWait(300);
        m_input.tap(XKeyInjector::Right);
        QTest::qWait(300);
        m_input.tap(XKeyInjector::Return);
        QVERIFY2(LearningDesktop::waitUntil([&] { return heard(QStringLiteral("第8行第9列，黑子")).has_value(); }, 30000),
                 qPrintable(window.describe()));
        // The stone was told as it landed, and the computer's answer as it came, with the
        // child's turn after it; the status line names the answer.
        QString answer;
        const auto answerTold = [&] {
            for (const QString &news : events.notifications()) {
                if (news.startsWith(QStringLiteral("白子落在第")) && news.endsWith(QStringLiteral("。轮到你走棋。")))
                    answer = news.left(news.indexOf(u'。') + 1);
            }
            return !answer.isEmpty();
        };
        QVERIFY2(LearningDesktop::waitUntil(answerTold, 60000), qPrintable(events.notifications().join(u'|')));
        QVERIFY2(events.told(QStringLiteral("黑子落在第8行第9列。")), qPrintable(events.notifications().join(u'|')));
        QVERIFY2(LearningDesktop::waitUntil([&] { return heard(QStringLiteral("你执黑。") + answer + QStringLiteral("轮到你走棋。")).has_value(); },
                                            30000),
                 qPrintable(window.describe()));
        const QString landing = answer.mid(4, answer.size() - 5) + QStringLiteral("，白子");
        QVERIFY2(heard(landing).has_value(), qPrintable(landing));

        // Back to the shelf: the board's tab is not shown, and no node of its page reads as
        // showing to a reader that walks the whole tree.
        const std::optional<QRect> shelf =
            reader.findButtonIn(LearningDesktop::application, QStringLiteral("小游戏标签页"), QStringLiteral("小游戏"));
        QVERIFY(shelf);
        m_input.click(shelf->center(), 1);
        const auto boardShowing = [&] {
            const QList<ScreenReader::Control> nodes = reader.everyNode(LearningDesktop::application);
            return std::count_if(nodes.cbegin(), nodes.cend(), [](const ScreenReader::Control &node) {
                return node.has(ScreenReader::Showing)
                    && (node.name.startsWith(QStringLiteral("第")) || node.name.startsWith(QStringLiteral("你执")));
            });
        };
        QVERIFY2(LearningDesktop::waitUntil([&] { return boardShowing() == 0; }, 30000),
                 qPrintable(QStringLiteral("%1 nodes of the hidden board show").arg(boardShowing())));

        window.quitWithPIN(kivora, gomokuParentPIN);
    }

private:
    /// Starts the program and opens a Gomoku table against the computer from the games shelf.
    static void openTheComputerTable(LearningDesktop &window, KivoraProcess &kivora, const DesktopSession &desktop)
    {
        window.startWithWebPages(kivora, desktop, QSize(1200, 900));
        if (QTest::currentTestFailed())
            return;
        window.clickButton(QStringLiteral("小游戏"));
        window.waitFor(QStringLiteral("纸上军棋"));
        window.clickButton(QStringLiteral("五子棋"));
        window.clickButton(QStringLiteral("和电脑对战"));
    }

    QList<QRect> boardPanes(ScreenReader &reader, QRect *windowPlace)
    {
        return gomokuBoardPanes(reader, LearningDesktop::application, windowPlace);
    }

    GomokuBoardPicture pictureOf(LearningDesktop &window, const QRect &pane, const QRect &windowPlace)
    {
        return gomokuPictureOf(m_display, window.window(), pane, windowPlace);
    }

    void playToAWin(ScreenReader &reader, LearningDesktop &window)
    {
        QRect windowPlace;
        QList<QRect> panes;
        QVERIFY2(LearningDesktop::waitUntil([&] { return !(panes = boardPanes(reader, &windowPlace)).isEmpty(); }, 30000),
                 qPrintable(window.describe()));
        GomokuBoardPicture board;
        QVERIFY2(LearningDesktop::waitUntil(
                     [&] { return (board = pictureOf(window, panes.first(), windowPlace)).isValid(); }, 90000),
                 "the Gomoku board was never drawn");
        QCOMPARE(board.count(QLatin1Char('b')) + board.count(QLatin1Char('w')), 0);
        // The child holds black and moves first: after each click the child's stone stands
        // and the computer has answered, or the five stand.
        for (int turn = 0; turn < 60 && !board.blackHasFive(); ++turn) {
            const std::optional<int> point = nextPointOfFive(board.stones);
            QVERIFY2(point.has_value(), qPrintable(board.stones));
            m_input.click(board.point(*point), 1);
            const auto answered = [&] {
                board = pictureOf(window, panes.first(), windowPlace);
                return board.stones[*point] == QLatin1Char('b')
                    && (board.blackHasFive() || board.count(QLatin1Char('w')) == board.count(QLatin1Char('b')));
            };
            QVERIFY2(LearningDesktop::waitUntil(answered, 60000),
                     qPrintable(QStringLiteral("no answer to the click on %1: ").arg(*point) + board.stones));
        }
        QVERIFY2(board.blackHasFive(), qPrintable(board.stones));
        // The table settles the win's prize: at the low level a practice, without tickets.
        window.waitFor(GameRewards::resultText(0, QStringLiteral("低难度练习")));
        // The prize line took the room kept for it: the board did not move.
        const QList<QRect> settledPanes = boardPanes(reader, nullptr);
        QVERIFY(!settledPanes.isEmpty());
        QCOMPARE(settledPanes.first(), panes.first());
    }

    void replayFromTheArchive(ScreenReader &reader, LearningDesktop &window)
    {
        QRect windowPlace;
        const QList<QRect> livePanes = boardPanes(reader, &windowPlace);
        window.clickButton(QStringLiteral("往日棋局"));
        if (QTest::currentTestFailed())
            return;
        std::optional<QRect> entry;
        const auto listed = [&] {
            for (const ScreenReader::Control &control : reader.controls(LearningDesktop::application)) {
                if (control.role == QStringLiteral("menu item")) {
                    entry = control.place;
                    return true;
                }
            }
            return false;
        };
        QVERIFY2(LearningDesktop::waitUntil(listed, 15000), qPrintable(window.describe()));
        m_input.click(entry->center(), 1);
        window.waitFor(QStringLiteral("完成"));
        // The replay's own board shows the finished game with its five.
        std::optional<QRect> replayPane;
        const auto replayShown = [&] {
            for (const QRect &pane : boardPanes(reader, nullptr)) {
                if (!livePanes.contains(pane))
                    replayPane = pane;
            }
            return replayPane && pictureOf(window, *replayPane, windowPlace).blackHasFive();
        };
        QVERIFY2(LearningDesktop::waitUntil(replayShown, 90000), qPrintable(window.describe()));
        window.clickButton(QStringLiteral("完成"));
    }

    XWindowProbe m_display;
    XKeyInjector m_input;
};

KIVORA_REGISTER_TEST(GomokuTableDesktopTest)
#include "GomokuTableDesktopTest.moc"
