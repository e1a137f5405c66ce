/*
 * Drives the board-game page model against a real training store and the table host that
 * JunqiHosts shares out, and compares the texts and links the page then offers. Tests act either
 * through the page or behind its back, through the host's table and BoardRoomStore, and expect the
 * page to follow both ways. Invitations arrive only while the event loop runs, so those tests wait
 * for them. Because the hosts are shared by the whole process, the fixture sets up its tables
 * before the page gets its store and stops the hosts when it goes.
 */
#include "Kivora/MiniGames/GameTablePageModel.h"
#include "KivoraCore/BoardTables/JunqiHost.h"
#include "KivoraCore/BoardTables/JunqiHosts.h"
#include "KivoraCore/BoardTables/JunqiTunnel.h"
#include "KivoraCore/Training/BoardRoomStore.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "tests/KivoraCore/BoardTables/TunnelProviderInProcess.h"
#include "tests/KivoraCore/Training/TrainingTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

/// The table page of one board game for a signed-in child on a fresh training database.
struct TablePageFixture {
    // Members are built in this order and destroyed in reverse: the store needs the file open, and
    // the page goes before the store, profile and file it was given.
    TrainingFile file;
    std::shared_ptr<TrainingStore> store{file.open()};
    QUuid profile = QUuid::createUuid();
    GameTablePageModel page;

    // The callback captures this fixture, so it must stay where it was built. The store is handed
    // to the page last, when the kind, the profile and the table callbacks are already in place.
    explicit TablePageFixture(BoardGameKind kind = BoardGameKind::gomoku)
    {
        for (const BoardGameKind each : BoardGameKind::allCases()) {
            host().table(each).setSignedIn([this](const QUuid &child) { return child == profile; });
            // Loopback keeps the invitation link the same on every machine, with or without a
            // network.
            host().table(each).setLocalAddresses([] { return QStringList{QStringLiteral("127.0.0.1")}; });
        }
        page.setKindText(kind.rawValue());
        page.setProfileID(profile.toString(QUuid::WithoutBraces));
        page.setStore(store);
    }
    // The body runs before the members are destroyed, so the hosts stop while the profile their
    // callbacks read still exists.
    ~TablePageFixture() { JunqiHosts::shared().stopAll(); }

    // Tests rely on this being the host the page uses: the same profile and store are passed on
    // each call.
    JunqiHost &host() { return JunqiHosts::shared().host(profile, store); }
};

/// The board-game page's actions on a real training database: the table against the
/// computer with its status, the close question, the prize offer and the commands of the
/// web board.
class GameTablePageTest : public QObject {
    Q_OBJECT

private slots:
    void computerTableIsClosedAfterTheQuestion()
    {
        TablePageFixture fixture;
        fixture.page.setDifficultyValue(int(ComputerDifficulty::medium));
        fixture.page.openComputerTable();
        QVERIFY(fixture.page.hasRoom());
        QCOMPARE(fixture.page.computerLabel(), QStringLiteral("电脑对手 · 中难度"));
        // The board is JSON text; looking for one pair leaves the order of the other keys free.
        QVERIFY(fixture.page.board().contains(QStringLiteral("\"computerDifficulty\":\"medium\"")));
        QCOMPARE(fixture.page.closeTitle(), QStringLiteral("关闭棋桌"));
        QCOMPARE(fixture.page.waitingText(), QString());

        // The computer sits at the table: closing asks first, and cancelling keeps the table.
        fixture.page.closeTable();
        QCOMPARE(fixture.page.closeQuestion(), QStringLiteral("关闭五子棋棋桌？"));
        fixture.page.cancelClose();
        QCOMPARE(fixture.page.closeQuestion(), QString());
        QVERIFY(fixture.page.hasRoom());

        // The cancelled question does not count as an answer, so closing starts again from
        // closeTable().
        fixture.page.closeTable();
        fixture.page.confirmClose();
        QVERIFY(!fixture.page.hasRoom());
        QCOMPARE(fixture.page.board(), QString());
        // The room has to be gone from the database too, not just from the page.
        QVERIFY(BoardRoomStore::boardRooms(*fixture.store).isEmpty());
    }

    void tableNobodyJoinedClosesWithoutTheQuestion()
    {
        TablePageFixture fixture(BoardGameKind::reversi);
        // Opened through the host, not the page, so the page has to notice a table it did not open
        // itself.
        fixture.host().openTable(JunqiMode::browser, BoardGameKind::reversi, GoBoardSize::nineteen, std::nullopt);
        QVERIFY(fixture.page.hasRoom());
        QCOMPARE(fixture.page.closeTitle(), QStringLiteral("撤回邀请"));
        QCOMPARE(fixture.page.waitingText(), QStringLiteral("正在开启局域网棋桌…"));
        // Counting the signal also catches a question that was raised and withdrawn at once, which
        // reading closeQuestion() afterwards would miss.
        QSignalSpy closing(&fixture.page, &GameTablePageModel::closingChanged);
        fixture.page.closeTable();
        QCOMPARE(closing.count(), 0);
        QVERIFY(!fixture.page.hasRoom());
        QVERIFY(BoardRoomStore::boardRooms(*fixture.store).isEmpty());
    }

    void aLocalNetworkTableShowsItsInvitationUntilAFriendSits()
    {
        TablePageFixture fixture(BoardGameKind::reversi);
        fixture.page.openFriendTable(false);
        QCOMPARE(fixture.page.networkMode(), QStringLiteral("browser"));
        QVERIFY(QTest::qWaitFor([&] { return fixture.page.showsInvitation(); }, 5000));
        // The port follows this prefix and is left open.
        QVERIFY(fixture.page.link().startsWith(QStringLiteral("http://127.0.0.1:")));
        QVERIFY(fixture.page.qrCode().startsWith(QStringLiteral("data:image/png;base64,")));
        QCOMPARE(fixture.page.invitationText(), QStringLiteral("让好友连上同一 Wi-Fi，扫码加入棋桌。"));
        QCOMPARE(fixture.page.waitingText(), QString());
        fixture.page.copyLink();
        // Exactly one format: an extra one, such as HTML or a URL list, would fail here even if
        // the text were right.
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->formats(), QStringList{QStringLiteral("text/plain")});
        QCOMPARE(QGuiApplication::clipboard()->text(), fixture.page.link());

        // A friend sits: the seated text, without a resume link on a local-network table.
        const JunqiRoom room = *fixture.host().table(BoardGameKind::reversi).room();
        // Stands in for the friend's browser: the store seats a 64-character identity using the
        // room's own invitation, and show() hands the resulting room to the table.
        fixture.host().table(BoardGameKind::reversi).show(
            BoardRoomStore::joinBoardRoom(*fixture.store, room.id, room.mode, room.invitation, QString(64, QLatin1Char('d'))));
        QVERIFY(!fixture.page.showsInvitation());
        QCOMPARE(fixture.page.qrCode(), QString());
        QCOMPARE(fixture.page.waitingText(), QStringLiteral("浏览器好友已入座"));
        QCOMPARE(fixture.page.resumeLink(), QString());
    }

    void anInternetTableInvitesByThePublicLinkAndOffersTheSeatedFriendAResumeLink()
    {
        // Declared before the fixture so that it is destroyed after it, once the hosts have
        // stopped.
        TunnelProviderInProcess tunnels;
        TablePageFixture fixture(BoardGameKind::gomoku);
        fixture.page.openFriendTable(true);
        QCOMPARE(fixture.page.networkMode(), QStringLiteral("internet"));
        QCOMPARE(fixture.page.waitingText(), QStringLiteral("正在生成公网邀请链接…"));
        QVERIFY(QTest::qWaitFor([&] { return fixture.page.showsInvitation(); }, 20000));
        // Kept from before the friend sits, because the expected resume link is built from it.
        const QString link = fixture.page.link();
        // What follows "#" is a URL fragment, which browsers do not send to the server.
        QVERIFY2(link.startsWith(QStringLiteral("https://") + test::TunnelStandIn::publicHost + QStringLiteral("/#")),
                 qPrintable(link));
        QVERIFY(fixture.page.qrCode().startsWith(QStringLiteral("data:image/png;base64,")));
        QCOMPARE(fixture.page.invitationText(),
                 QStringLiteral("把链接发给好友，用手机流量或 Wi-Fi 都能加入。对局期间请保持这台电脑在线。"));
        QCOMPARE(fixture.page.waitingText(), QString());
        QCOMPARE(fixture.page.resumeLink(), QString());

        // A friend sits: the seated text, and a link back into the same seat.
        const QString friendIdentity(64, QLatin1Char('e'));
        const JunqiRoom room = *fixture.host().table(BoardGameKind::gomoku).room();
        fixture.host().table(BoardGameKind::gomoku).show(
            BoardRoomStore::joinBoardRoom(*fixture.store, room.id, room.mode, room.invitation, friendIdentity));
        QVERIFY(!fixture.page.showsInvitation());
        QCOMPARE(fixture.page.waitingText(), QStringLiteral("浏览器好友已入座"));
        // The invitation link, a dot, then the friend's identity, here 64 times "e".
        QCOMPARE(fixture.page.resumeLink(), link + QLatin1Char('.') + friendIdentity);
    }

    void thePublicLinkModeSaysBeforehandWhenItCannotRunHere()
    {
        TablePageFixture fixture(BoardGameKind::gomoku);
        {
            // The block ends this provider before PATH changes, so the second answer is given
            // without it.
            TunnelProviderInProcess tunnels;
            QCOMPARE(fixture.page.tunnelMissing(), QString());
        }
        // With an empty directory as the whole PATH, no program can be found by name.
        QTemporaryDir empty;
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", empty.path().toUtf8());
        const QString missing = fixture.page.tunnelMissing();
        // Restored before any check: a failing QVERIFY2 returns at once and would leave the
        // changed PATH to the tests that follow in this process.
        qputenv("PATH", path);
        // Where the program comes from, since Debian has no package of it.
        QVERIFY2(missing.contains(QStringLiteral("https://github.com/cloudflare/cloudflared/releases")), qPrintable(missing));
        QCOMPARE(missing, JunqiTunnel::installSentence());
    }

    void aTableWithoutNetworkShowsTheProblemAndReconnects()
    {
        TablePageFixture fixture(BoardGameKind::chess);
        // Replaces the fixture's loopback address with none before the table opens.
        fixture.host().table(BoardGameKind::chess).setLocalAddresses([] { return QStringList(); });
        fixture.page.openFriendTable(false);
        QCOMPARE(fixture.page.lanProblem(), QStringLiteral("请将这台电脑和好友设备连到同一 Wi-Fi 或局域网。"));
        QCOMPARE(fixture.page.waitingText(), QString());
        fixture.host().table(BoardGameKind::chess).setLocalAddresses([] { return QStringList{QStringLiteral("127.0.0.1")}; });
        fixture.page.reconnect();
        // The problem has to clear with reconnect() itself, before the new invitation arrives.
        QCOMPARE(fixture.page.lanProblem(), QString());
        QVERIFY(QTest::qWaitFor([&] { return fixture.page.showsInvitation(); }, 5000));
    }

    void prizeOfferIsReadOnlyForTheVisibleTabWithoutATable()
    {
        TablePageFixture fixture;
        // Profile and store are already set, yet no offer is read until the page is active.
        QVERIFY(!fixture.page.hasQuote());
        fixture.page.setActive(true);
        QVERIFY(fixture.page.hasQuote());
        QVERIFY(!fixture.page.quote()->reason.isEmpty());

        // While a table is open the offer is left as it was, whatever the difficulty.
        fixture.page.openComputerTable();
        // Created after the table opened, so only the difficulty change and the explicit refresh
        // could be counted.
        QSignalSpy quotes(&fixture.page, &GameTablePageModel::quoteChanged);
        fixture.page.setDifficultyValue(int(ComputerDifficulty::high));
        fixture.page.refreshQuote();
        QCOMPARE(quotes.count(), 0);
    }

    void boardCommandsGoToTheShownRoomOnly()
    {
        TablePageFixture fixture;
        fixture.page.openComputerTable();
        // A copy, so its version still holds the state before the move when compared below.
        const JunqiRoom room = *fixture.page.table()->room();
        Command place{.type = "place"};
        place.to = 112;
        // The same command, with this version and id, is sent twice: the refusal for the wrong
        // room must not use it up for the right one.
        place.version = room.version;
        place.id = "page-move-1";

        // A command for another room is refused and changes nothing.
        try {
            fixture.page.play(QUuid::createUuid(), place);
            QFAIL("a command for another room was applied");
        } catch (const std::exception &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("请重新打开当前孩子的棋桌。"));
        }
        QCOMPARE(fixture.page.table()->room()->version, room.version);

        fixture.page.play(room.id, place);
        // Greater, not exactly one more, so further changes to the room do not fail the test.
        QVERIFY(fixture.page.table()->room()->version > room.version);
        // The list is left unclosed in the pattern, so moves after 112, such as the computer's
        // reply, may follow.
        QVERIFY(fixture.page.board().contains(QStringLiteral("\"moves\":[112")));
    }
};

} // namespace

KIVORA_REGISTER_TEST(GameTablePageTest)
#include "GameTablePageTest.moc"
