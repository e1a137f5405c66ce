/*
 * Drives the board tables of a JunqiHost over a fresh training store and checks what a table shows
 * after each step. Most tests build a TableHome, open a room through the host, then read room,
 * board and problem back from the table of that game kind. Refused openings land in the table's
 * problem, while refused moves are thrown. The computer's move is a coroutine, so those tests must
 * run the event loop before they look at the version. The last tests go around the host, to the
 * store or to JunqiHosts, to see what a newly made host takes over.
 */
#include "KivoraCore/BoardTables/JunqiHost.h"
#include "KivoraCore/BoardTables/JunqiHosts.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Training/BoardRoomStore.h"
#include "junqi-rules/GameError.h"
#include "tests/KivoraCore/Training/TrainingTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>

#include <memory>

using namespace kivora;
using namespace kivora::testing;

namespace {

// The version is the room version the move was made against, and the id names this one command.
// Tests pass the version of the room they last read.
Command tablePlace(int point, qint64 version, const std::string &id)
{
    Command command{.type = "place"};
    command.to = point;
    command.version = version;
    command.id = id;
    return command;
}

// Catches what the action throws and returns its text. Without an exception the result is an empty
// string, so comparing it with an expected message also fails when nothing was refused.
QString tableFailureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

/// A child's host on a fresh training database, with that child signed in (or not).
struct TableHome {
    // Declared before the store, whose initializer opens it. Members are built in this order and
    // destroyed in reverse, so the host goes first and the file last.
    TrainingFile file;
    std::shared_ptr<TrainingStore> store{file.open()};
    QUuid profile = QUuid::createUuid();
    // Read by the callback at the time a table asks, so a test can flip it in the middle of a game
    // without setting the callback again.
    bool signedIn = true;
    std::unique_ptr<JunqiHost> host = std::make_unique<JunqiHost>(store, profile);

    // The callback captures this, so a TableHome has to stay where it was built. It answers true
    // only for this home's profile and only while signedIn holds.
    TableHome()
    {
        for (const BoardGameKind kind : BoardGameKind::allCases())
            host->table(kind).setSignedIn([this](const QUuid &child) { return signedIn && child == profile; });
    }
};

} // namespace

// The private slots are the tests, and a slot ending in _data supplies the rows for the slot of
// the same name. As the class stands in a .cpp file, its moc output is included at the end.
class JunqiTableTest : public QObject {
    Q_OBJECT

private slots:
    void openingShowsTheRoomWithItsBoardAndClosingEmptiesTheTable()
    {
        TableHome home;
        home.host->openTable(JunqiMode::computer, BoardGameKind::gomoku, GoBoardSize::nineteen, ComputerDifficulty::low);
        JunqiTable &table = home.host->table(BoardGameKind::gomoku);
        QVERIFY(table.room());
        QVERIFY(!table.problem());
        QVERIFY(table.board()->contains("\"computerDifficulty\":\"low\""));
        QCOMPARE(home.host->openKinds(), (QSet<BoardGameKind::Case>{BoardGameKind::gomoku}));

        // A second table of the kind is refused as the table's problem.
        home.host->openTable(JunqiMode::computer, BoardGameKind::gomoku, GoBoardSize::nineteen, ComputerDifficulty::low);
        // The refusal leaves the first room on the table. The closing below depends on that, since
        // it dereferences table.room().
        QCOMPARE(table.problem(), QStringLiteral("五子棋棋桌已打开。"));
        // A computer table without difficulty is refused too, at another kind's table.
        home.host->openTable(JunqiMode::computer, BoardGameKind::chess, GoBoardSize::nineteen, std::nullopt);
        // The problem belongs to the chess table, the kind that was asked for, and not to the
        // gomoku table that is open.
        QCOMPARE(home.host->table(BoardGameKind::chess).problem(), QStringLiteral("请选择电脑难度。"));

        home.host->closeRoom(*table.room());
        QVERIFY(!table.room());
        QVERIFY(!table.board());
        // The problem left by the refused second opening goes away with the room.
        QVERIFY(!table.problem());
        QVERIFY(BoardRoomStore::boardRooms(*home.store).isEmpty());
        // Closing a computer room leaves no withdrawal behind, unlike the family room closed in
        // the last test of this class.
        QVERIFY(!home.host->withdrawals());
    }

    void showingTheSameVersionKeepsTheBoardText()
    {
        TableHome home;
        home.host->openTable(JunqiMode::browser, BoardGameKind::gomoku, GoBoardSize::nineteen, std::nullopt);
        JunqiTable &table = home.host->table(BoardGameKind::gomoku);
        // A copy of the text, so the comparison below isn't made with the table's own string.
        const QString board = *table.board();
        JunqiRoom same = *table.room();
        // Receipt and opponent change while the version stays the same. The table must take over
        // the new room but keep its board text.
        same.receipt = JunqiReceipt{"r1", std::nullopt};
        same.opponent = "friend";
        table.show(same);
        QCOMPARE(table.room()->receipt, same.receipt);
        QCOMPARE(*table.board(), board);
        // The closed flag alone empties the table, again with an unchanged version.
        JunqiRoom closed = same;
        closed.closed = true;
        table.show(closed);
        QVERIFY(!table.room() && !table.board());
    }

    void playAppliesTheChildsMoveOnlyForTheShownRoomAndSignedInChild()
    {
        TableHome home;
        home.host->openTable(JunqiMode::computer, BoardGameKind::gomoku, GoBoardSize::nineteen, ComputerDifficulty::low);
        JunqiTable &table = home.host->table(BoardGameKind::gomoku);
        // A copy taken before any move. Later checks count versions from this one, whatever the
        // table shows by then.
        const JunqiRoom room = *table.room();

        // The command itself is valid here. Only the room id differs from the shown room, as it
        // would for a move meant for a table no longer on screen.
        QCOMPARE(tableFailureOf([&] { table.play(tablePlace(112, room.version, "a"), QUuid::createUuid()); }),
                 QStringLiteral("请重新打开当前孩子的棋桌。"));
        // Now the room id is right and the sign-in callback answers false, which gives the same
        // refusal.
        home.signedIn = false;
        QCOMPARE(tableFailureOf([&] { table.play(tablePlace(112, room.version, "a"), room.id); }),
                 QStringLiteral("请重新打开当前孩子的棋桌。"));
        home.signedIn = true;
        // Even a 19 by 19 board has only 361 points, so 999 lies off any board used here.
        QCOMPARE(tableFailureOf([&] { table.play(tablePlace(999, room.version, "a"), room.id); }),
                 QStringLiteral("请选择棋盘上的交叉点。"));
        // None of the three refusals raised the version, so the same command id and version can
        // still be played below.
        QCOMPARE(table.room()->version, room.version);

        table.play(tablePlace(112, room.version, "a"), room.id);
        QCOMPARE(table.room()->version, room.version + 1);
        QVERIFY(table.board()->contains("\"moves\":[112]"));
    }

    void theComputerAnswersAtItsTurn()
    {
        TableHome home;
        home.host->openTable(JunqiMode::computer, BoardGameKind::gomoku, GoBoardSize::nineteen, ComputerDifficulty::low);
        JunqiTable &table = home.host->table(BoardGameKind::gomoku);
        const JunqiRoom room = *table.room();
        table.play(tablePlace(112, room.version, "a"), room.id);
        // QCoro tasks start at the call and go on in the event loop. The variable keeps the task
        // for the rest of the test.
        [[maybe_unused]] QCoro::Task<> turn = table.playComputerTurn();
        // One version for the child's move and one for the computer's: a room opened at version v
        // stands at v + 1 after play and at v + 2 after the answer.
        QTRY_COMPARE_WITH_TIMEOUT(table.room()->version, room.version + 2, 20000);
        QCOMPARE(std::get<GomokuGame>(table.room()->rules).moves.size(), size_t(2));
        QVERIFY(!table.problem());
    }

    void aStaleOrUnwantedComputerMoveIsDropped()
    {
        TableHome home;
        home.host->openTable(JunqiMode::computer, BoardGameKind::gomoku, GoBoardSize::nineteen, ComputerDifficulty::low);
        JunqiTable &table = home.host->table(BoardGameKind::gomoku);
        const JunqiRoom room = *table.room();
        table.play(tablePlace(112, room.version, "a"), room.id);

        // The board changes while the computer thinks: a restart by the child.
        [[maybe_unused]] QCoro::Task<> turn = table.playComputerTurn();
        Command restart{.type = "restart"};
        restart.id = "r";
        // Read from the table again, because the child's move has already raised the version past
        // the copy in room.
        restart.version = table.room()->version;
        table.play(restart, room.id);
        const qint64 afterRestart = table.room()->version;
        // A move that must not come can't be polled for, so the test gives the late answer a fixed
        // time to arrive and then looks.
        QTest::qWait(1500);
        QCOMPARE(table.room()->version, afterRestart);
        // Neither the child's 112 nor the computer's answer to it may appear in the restarted
        // game.
        QVERIFY(std::get<GomokuGame>(table.room()->rules).moves.empty());
        // Dropping the late answer is silent; the child sees no problem for it.
        QVERIFY(!table.problem());

        // The restarted game is the computer's to open, but another child is signed in now.
        home.signedIn = false;
        [[maybe_unused]] QCoro::Task<> another = table.playComputerTurn();
        QTest::qWait(1000);
        QCOMPARE(table.room()->version, afterRestart);
    }

    void otherModesAndFinishedGamesGetNoComputerMove()
    {
        TableHome home;
        home.host->openTable(JunqiMode::browser, BoardGameKind::gomoku, GoBoardSize::nineteen, std::nullopt);
        JunqiTable &table = home.host->table(BoardGameKind::gomoku);
        // The friend joins directly in the store, so the table learns of it only through show. The
        // joined room's version is then the one to play against.
        JunqiRoom room = BoardRoomStore::joinBoardRoom(*home.store, table.room()->id, JunqiMode::browser,
                                                       table.room()->invitation, "friend");
        table.show(room);
        table.play(tablePlace(112, room.version, "a"), room.id);
        const qint64 version = table.room()->version;
        // After the child's move it is the friend's turn. In a browser room the call must leave
        // the version alone.
        [[maybe_unused]] QCoro::Task<> turn = table.playComputerTurn();
        QTest::qWait(500);
        QCOMPARE(table.room()->version, version);
    }

    void aHouseholdReadUnbindsOnlyTheHostOfAChildThatLeft_data()
    {
        // The read column chooses which list names the child in apply; kept tells whether the host
        // still has its family binding afterwards.
        QTest::addColumn<QString>("read");
        QTest::addColumn<bool>("kept");
        QTest::newRow("still assigned") << "assigned" << true;
        QTest::newRow("its assignment record unreadable") << "unreadable" << true;
        QTest::newRow("no longer assigned") << "gone" << false;
    }

    void aHouseholdReadUnbindsOnlyTheHostOfAChildThatLeft()
    {
        QFETCH(QString, read);
        QFETCH(bool, kept);
        TrainingFile file;
        JunqiHosts hosts;
        const QUuid profile = QUuid::createUuid();
        MacAssignment assignment;
        assignment.family = QUuid::createUuid();
        assignment.child.id = QUuid::createUuid();
        assignment.child.device = QUuid::createUuid();
        assignment.child.generation = 1;
        // The assignment comes before the host is made, so the new host starts with a binding.
        // Without that the "gone" row would have nothing to lose.
        hosts.setAssignment(profile, assignment);
        JunqiHost &host = hosts.host(profile, std::shared_ptr<TrainingStore>(file.open()));
        QVERIFY(host.familyBinding());

        QList<MacAssignment> assignments;
        QList<QUuid> unreadable;
        // The "gone" row matches neither branch and leaves both lists empty, which is how a child
        // that left looks to apply.
        if (read == "assigned")
            assignments.append(assignment);
        else if (read == "unreadable")
            unreadable.append(assignment.child.id);
        hosts.apply(assignments, unreadable);

        QCOMPARE(bool(host.familyBinding()), kept);
        // A host made again for the child (its database reopened) takes what was kept.
        QCOMPARE(bool(hosts.host(profile, std::shared_ptr<TrainingStore>(file.open())).familyBinding()), kept);
    }

    void loadingAHostShowsTheStoredRoomsAndWithdrawals()
    {
        TableHome home;
        const JunqiBinding binding{QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid(), 1};
        // Both rooms are written to the store behind the back of home.host, which already exists.
        // Only a host made afterwards can show that it reads them when it is built.
        const JunqiRoom family = BoardRoomStore::openBoardRoom(*home.store, BoardGameKind::go, JunqiMode::family, binding,
                                                               std::nullopt, GoBoardSize::nine);
        BoardRoomStore::openBoardRoom(*home.store, BoardGameKind::chess, JunqiMode::computer, std::nullopt,
                                      ComputerDifficulty::high, GoBoardSize::nine);
        JunqiHost reloaded(home.store, home.profile);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(reloaded.openKinds(), (QSet<BoardGameKind::Case>{BoardGameKind::go, BoardGameKind::chess}));
        QVERIFY(!reloaded.withdrawals());
        reloaded.closeRoom(family);
        QVERIFY(reloaded.withdrawals());
        // A third host on the same store also reports the withdrawal, so it was stored and not
        // just remembered by the host that closed the room.
        QVERIFY(JunqiHost(home.store, home.profile).withdrawals());
    }
};

KIVORA_REGISTER_TEST(JunqiTableTest)
#include "JunqiTableTest.moc"
