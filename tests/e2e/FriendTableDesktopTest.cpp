#include "tests/e2e/FriendBoard.h"
#include "tests/e2e/KivoraProcess.h"
#include "tests/e2e/LearningDesktop.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/HeadlessChromium.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include "KivoraCore/BoardTables/JunqiLAN.h"
#include "KivoraCore/BoardTables/JunqiLANMessage.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraCore/Training/BoardRoomStore.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QJsonValue>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

using namespace kivora;
using namespace kivora::test;

namespace {

const QString friendTableChild = QStringLiteral("小岚");
const QString friendTableParentPIN = QStringLiteral("2580");
/// The child's five stones, in the middle row; the friend answers two rows below.
constexpr int childRow = 7;
constexpr int friendRow = 9;
constexpr int firstColumn = 5;

} // namespace

/// A child opens a local-network Gomoku table in the real program; a friend's headless
/// chromium opens the invitation link the window shows and takes the guest seat by itself.
/// Both play a game to its end through the table's relay: the child with real clicks on the
/// web board, the friend through the page's own board. The finished game is stored with
/// the friend's identity and archived.
class FriendTableDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_display.isConnected(), "no X display: run this test under xvfb-run");
        QVERIFY(m_input.isConnected());
    }

    void aBrowserFriendJoinsByTheShownLinkAndPlaysToTheEnd()
    {
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        desktop.enter();
        const QUuid child = LearningDesktop::setUpComputer(friendTableParentPIN, friendTableChild);
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        QVERIFY(reader.isConnected());
        LearningDesktop window(reader, m_input, m_display);

        KivoraProcess kivora(QStringList{});
        // The friend's browser runs on this computer: the link names loopback.
        kivora.setEnvironment(QString::fromLatin1(JunqiLAN::testLinkHostVariable), QStringLiteral("127.0.0.1"));
        window.startWithWebPages(kivora, desktop, QSize(1200, 900));
        if (QTest::currentTestFailed())
            return;

        window.clickButton(QStringLiteral("小游戏"));
        window.waitFor(QStringLiteral("纸上军棋"));
        window.clickButton(QStringLiteral("五子棋"));
        window.clickButton(QStringLiteral("同一局域网对战"));
        // The link names loopback once the table's listeners are ready.
        const QRegularExpression loopbackLink(QStringLiteral("^http://127\\.0\\.0\\.1:"));
        const QString link = FriendBoard::shownLink(reader, window, loopbackLink, 30000);
        if (QTest::currentTestFailed()) {
            qWarning().noquote() << "the program's errors:" << kivora.errorOutput();
            return;
        }

        HeadlessChromium browser{QUrl(link)};
        QVERIFY(browser.attach());
        // The page joins by the link's fragment; the seat raises the table's version to 1.
        QVERIFY2(browser.waitUntil(QStringLiteral("!!(KivoraBoard.view.state && KivoraBoard.view.state.version >= 1)"),
                                   60000),
                 "the friend's page never took the seat");
        playToTheEnd(reader, window, browser);
        if (QTest::currentTestFailed()) {
            qWarning().noquote() << "the program's errors:" << kivora.errorOutput();
            return;
        }
        window.quitWithPIN(kivora, friendTableParentPIN);
        if (QTest::currentTestFailed())
            return;

        // The stored table: the friend in the guest seat, the child's win, the game archived.
        ChildProfiles profiles(AppPaths::dataRoot(), std::nullopt, DeviceSecret::walletKey(), false);
        const std::shared_ptr<TrainingStore> store = profiles.store(child);
        const QList<JunqiRoom> rooms = BoardRoomStore::boardRooms(*store);
        QCOMPARE(rooms.size(), 1);
        QVERIFY(rooms.first().opponent && JunqiLANMessage::isPlayerIdentity(*rooms.first().opponent));
        QVERIFY(rooms.first().isGameOver());
        QVERIFY(rooms.first().hostWon());
        QCOMPARE(BoardRoomStore::boardArchives(*store, BoardGameKind::gomoku).size(), 1);
    }

private:
    void playToTheEnd(ScreenReader &reader, LearningDesktop &window, HeadlessChromium &browser)
    {
        FriendBoard board(reader, window, m_display);
        board.waitUntilDrawn();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(board.picture().count(QLatin1Char('b')) + board.picture().count(QLatin1Char('w')), 0);
        // Each move raises the table's version by one.
        qint64 version = FriendBoard::pageVersion(browser);
        for (int turn = 0; turn < 5; ++turn) {
            const int childPoint = childRow * gomokuSize + firstColumn + turn;
            m_input.click(board.picture().point(childPoint), 1);
            // The child's stone reaches the friend's page through the relay.
            ++version;
            QVERIFY2(browser.waitUntil(QStringLiteral("KivoraBoard.view.state.version === %1").arg(version), 30000),
                     qPrintable(QStringLiteral("the click on %1 never reached the friend's page").arg(childPoint)));
            if (turn == 4)
                break;
            const int friendPoint = friendRow * gomokuSize + firstColumn + turn;
            QCOMPARE(browser.evaluate(QStringLiteral("KivoraBoard.play({type: 'place', to: %1})").arg(friendPoint)),
                     QJsonValue(true));
            ++version;
            // The friend's stone stands on the child's board.
            QVERIFY2(LearningDesktop::waitUntil([&] { return board.redraw().stones[friendPoint] == QLatin1Char('w'); },
                                                30000),
                     qPrintable(QStringLiteral("the friend's move at %1 never showed: ").arg(friendPoint)
                                + board.picture().stones));
        }
        QVERIFY2(LearningDesktop::waitUntil([&] { return board.redraw().blackHasFive(); }, 30000),
                 qPrintable(board.picture().stones));
        QVERIFY(browser.waitUntil(QStringLiteral("KivoraBoard.view.state.game.phase === 'finished'")));
        // A move after the end is refused, and the page says why.
        QCOMPARE(browser.evaluate(QStringLiteral("KivoraBoard.play({type: 'place', to: 0})")), QJsonValue(false));
        QVERIFY(!browser.evaluate(QStringLiteral("document.getElementById('message').textContent")).toString().isEmpty());
    }

    XWindowProbe m_display;
    XKeyInjector m_input;
};

KIVORA_REGISTER_TEST(FriendTableDesktopTest)
#include "FriendTableDesktopTest.moc"
