#include "KivoraCore/BoardTables/JunqiHost.h"
#include "KivoraCore/BoardTables/JunqiLANMessage.h"
#include "KivoraCore/Training/BoardRoomStore.h"
#include "tests/KivoraCore/Training/TrainingTestSupport.h"
#include "tests/support/HeadlessChromium.h"
#include "tests/support/TestRegistry.h"

#include <QJsonValue>
#include <QTest>

#include <memory>
#include <optional>

using namespace kivora;
using namespace kivora::test;
using namespace kivora::testing;

namespace {

Command browserPlayHostPlace(int point, qint64 version)
{
    Command command{.type = "place"};
    command.to = point;
    command.version = version;
    command.id = "child-" + std::to_string(point);
    return command;
}

/// A browser table of Gomoku hosted on loopback for a fresh child, and a friend's headless
/// chromium that opened its invitation link and took the guest seat by itself.
struct BrowserTable {
    TrainingFile file;
    std::shared_ptr<TrainingStore> store = file.open();
    QUuid profile = QUuid::createUuid();
    JunqiHost host{store, profile};
    JunqiTable &table = host.table(BoardGameKind::gomoku);
    std::optional<HeadlessChromium> browser;

    /// Opens the table and the friend's page; reports a failure through QTest.
    void open()
    {
        table.setSignedIn([this](const QUuid &child) { return child == profile; });
        table.setLocalAddresses([] { return QStringList{QStringLiteral("127.0.0.1")}; });
        host.openTable(JunqiMode::browser, BoardGameKind::gomoku, GoBoardSize::nineteen, std::nullopt);
        QVERIFY(QTest::qWaitFor([&] { return table.link().has_value(); }, 5000));
        browser.emplace(*table.link());
        QVERIFY(browser->attach());
        QVERIFY(QTest::qWaitFor([&] { return table.room()->opponent.has_value(); }, 30000));
    }
};

} // namespace

class JunqiBrowserPlayTest : public QObject {
    Q_OBJECT

private slots:
    void aFriendsBrowserJoinsByTheLinkAndPlaysAGameToItsEnd()
    {
        BrowserTable friends;
        friends.open();
        if (QTest::currentTestFailed())
            return;
        const std::shared_ptr<TrainingStore> &store = friends.store;
        JunqiTable &table = friends.table;
        HeadlessChromium &browser = *friends.browser;
        QVERIFY(JunqiLANMessage::isPlayerIdentity(*table.room()->opponent));
        QCOMPARE(browser.evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("五子棋"));

        // The child takes the top row, the friend's page answers on the third row; the
        // child's fifth stone ends the game.
        for (int turn = 0; turn < 5; ++turn) {
            table.play(browserPlayHostPlace(turn, table.room()->version), table.room()->id);
            if (turn == 4)
                break;
            const qint64 version = table.room()->version;
            QVERIFY2(browser.waitUntil(QStringLiteral("KivoraBoard.view.state && KivoraBoard.view.state.version === %1")
                                           .arg(version)),
                     "the child's move reached the page");
            QCOMPARE(browser.evaluate(QStringLiteral("KivoraBoard.play({type: 'place', to: %1})").arg(30 + turn)),
                     QJsonValue(true));
            QVERIFY(QTest::qWaitFor([&] { return table.room()->version == version + 1; }, 5000));
        }
        QVERIFY(table.room()->isGameOver());
        QVERIFY(table.room()->hostWon());
        QVERIFY(browser.waitUntil(QStringLiteral("KivoraBoard.view.state.game.phase === 'finished'")));
        // A move after the end is refused with the engine's sentence, shown by the page.
        QCOMPARE(browser.evaluate(QStringLiteral("KivoraBoard.play({type: 'place', to: 60})")), QJsonValue(false));
        QVERIFY(!browser.evaluate(QStringLiteral("document.getElementById('message').textContent")).toString().isEmpty());
        QCOMPARE(BoardRoomStore::boardRooms(*store).first().version, table.room()->version);
    }

    // The child closes the table while the friend's page is open: the page's status line
    // and its screen reader's live region say the table was closed (not that the connection
    // broke), and no button under the board plays any more.
    void theFriendsPageSaysTheChildClosedTheTable()
    {
        BrowserTable friends;
        friends.open();
        if (QTest::currentTestFailed())
            return;
        JunqiTable &table = friends.table;
        HeadlessChromium &browser = *friends.browser;
        QVERIFY(browser.waitUntil(QStringLiteral("KivoraBoard.view.state && KivoraBoard.view.state.version === %1")
                                      .arg(table.room()->version)));
        QVERIFY(browser.evaluate(QStringLiteral("document.querySelectorAll('#actions button').length")).toInt() > 0);

        friends.host.closeRoom(*table.room());
        QVERIFY(!table.room());
        // A request sent now is answered once the page's connection has ended.
        QCOMPARE(browser.evaluate(QStringLiteral("KivoraBoard.post({ action: 'play', command: { id: 'after' } })"
                                                 ".then(function () { return 'answered'; }, String)")),
                 QJsonValue(QStringLiteral("棋桌连接已断开，请重新打开邀请链接。")));
        QCOMPARE(browser.evaluate(QStringLiteral("document.getElementById('status').textContent")),
                 QJsonValue(QStringLiteral("这张棋桌已关闭。")));
        QCOMPARE(browser.evaluate(QStringLiteral("document.getElementById('announcement').textContent")),
                 QJsonValue(QStringLiteral("这张棋桌已关闭。")));
        QCOMPARE(browser.evaluate(QStringLiteral("document.querySelectorAll('#actions button').length")), QJsonValue(0));
        QCOMPARE(browser.evaluate(QStringLiteral("KivoraBoard.play({type: 'place', to: 60})")), QJsonValue(false));
    }
};

KIVORA_REGISTER_TEST(JunqiBrowserPlayTest)
#include "JunqiBrowserPlayTest.moc"
