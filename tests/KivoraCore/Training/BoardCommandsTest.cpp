/*
 * Checks what the board room store does with commands for a table: moves, joins, take-backs,
 * restarts and the computer's replies, sent by host, guest, family and computer players. Each test
 * opens its own TrainingFile and works on a real database, so a result is judged by the returned
 * room and often also by what the store holds afterwards: rooms, request rows, archives and wallet
 * events. A command carries the version of the room it was based on and an id of its own, and each
 * accepted one raises the version, so tests pass on the version of the room they got back last.
 * Refusals arrive as GameError and are compared by message.
 */
#include "KivoraCore/BoardGames/ComputerTurn.h"
#include "KivoraCore/BoardTables/FamilyJunqiInput.h"
#include "KivoraCore/Training/BoardRoomStore.h"
#include "KivoraCore/Wallet/WalletLedger.h"
#include "junqi-rules/GameError.h"
#include "tests/KivoraCore/Training/TrainingTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

using namespace kivora;
using namespace kivora::testing;

namespace {

// Returns the message of the GameError that the action throws, or a null QString if it throws
// nothing. Exceptions of other types pass through and fail the test, so an unexpected failure is
// not mistaken for a refusal.
QString commandErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const GameError &error) {
        return QString::fromStdString(error.message());
    }
    return {};
}

// Builds the command to place a stone on `point`. `version` must be the version the room has when
// the command arrives; an older one is refused unless the same request was already applied.
Command placeAt(int point, qint64 version, const std::string &id)
{
    Command command{.type = "place"};
    command.to = point;
    command.version = version;
    command.id = id;
    return command;
}

// Builds a command without a point, such as "undo", "restart" or "pass". firstHostCommand also
// starts from it and then fills in from and to.
Command requestOf(const std::string &type, qint64 version, const std::string &id)
{
    Command command{.type = type};
    command.version = version;
    command.id = id;
    return command;
}

// Works for gomoku tables only: std::get throws std::bad_variant_access if the room holds another
// game. The reference points into the room, so the room must outlive it.
const GomokuGame &gomokuOf(const JunqiRoom &room)
{
    return std::get<GomokuGame>(room.rules);
}

// `sql` must select a single number, as count(*) does.
qint64 rowCount(TrainingStore &store, const QString &sql)
{
    return store.read([&](Database &database) { return database.fetchScalar<qint64>(sql); });
}

QList<WalletEvent> ledgerEvents(TrainingStore &store)
{
    return store.queue().read([](Database &database) { return WalletLedger::events(database); });
}

/// A computer gomoku table stored with the child (black) holding 0..3 and the computer
/// 30..33, so the next black stone at 4 wins and the next white one at 34 loses the game.
JunqiRoom storeFourInARow(TrainingStore &store, ComputerDifficulty difficulty)
{
    // The table is created in the store first, so the saved room keeps the id and mode that
    // openBoardRoom gave it.
    JunqiRoom room = BoardRoomStore::openBoardRoom(store, BoardGameKind::gomoku, JunqiMode::computer, std::nullopt,
                                                   difficulty, GoBoardSize::nineteen);
    // The eight stones go straight into the room, not through applyBoardCommand, which is what
    // treats a repeated id as the same request. That is why "setup" can serve for each of them.
    // The first argument of apply picks the side: false for the child, true for the computer.
    for (int step = 0; step < 4; ++step) {
        room.apply(false, placeAt(step, room.version, "setup"));
        room.apply(true, placeAt(30 + step, room.version, "setup"));
    }
    // Until this write the stones exist just in the local room; the commands of the tests work on
    // the stored one.
    store.write([&](Database &database) { BoardRoomStore::saveBoardRoom(room, database); });
    return room;
}

/// The child places at `point`; the computer answers at `answer`.
JunqiRoom playRound(TrainingStore &store, const QUuid &room, int point, int answer, const std::string &id)
{
    // Reads the version of the first room in the store, not of `room`, so it needs a store with a
    // single table.
    const qint64 version = BoardRoomStore::boardRooms(store).first().version;
    BoardRoomStore::applyBoardCommand(store, room, std::nullopt, placeAt(point, version, id));
    // The child's move has raised the version by one, so the computer answers at the next. On a
    // new table the child moves at version 0 and the computer at version 1, under the id
    // "computer-1".
    Command reply = placeAt(answer, version + 1, "computer-" + std::to_string(version + 1));
    return BoardRoomStore::applyComputerTurn(store, ComputerTurn{room, reply});
}

} // namespace

class BoardCommandsTest : public QObject {
    Q_OBJECT

private slots:
    // A request is recognised by its id together with the seat that sent it. This lets a client
    // send a command again after a lost answer, while two players may happen to choose the same
    // id.
    void repeatedRequestIsAppliedOnceAndSeatsKeepTheirOwnIds()
    {
        TrainingFile file;
        auto store = file.open();
        JunqiRoom room = BoardRoomStore::openBoardRoom(*store, BoardGameKind::gomoku, JunqiMode::browser, std::nullopt,
                                                       std::nullopt, GoBoardSize::nineteen);
        room = BoardRoomStore::joinBoardRoom(*store, room.id, JunqiMode::browser, room.invitation, "friend");
        // A new table starts at version 0 and seating the guest raises it to 1, the version the
        // first move has to name.
        QCOMPARE(room.version, 1);

        const JunqiRoom moved = BoardRoomStore::applyBoardCommand(*store, room.id, std::nullopt, placeAt(112, 1, "a"));
        QCOMPARE(moved.version, 2);
        // Sent again: no error although its version is old, and nothing changes.
        const JunqiRoom again = BoardRoomStore::applyBoardCommand(*store, room.id, std::nullopt, placeAt(112, 1, "a"));
        QCOMPARE(again.toJson(), moved.toJson());
        // The receipt belongs to the guest: a host move sets none, and the guest's move below
        // stores its id with no error.
        QVERIFY(!moved.receipt);

        // The same id from the guest seat is another request.
        const JunqiRoom answered =
            BoardRoomStore::applyBoardCommand(*store, room.id, QStringLiteral("friend"), placeAt(113, 2, "a"));
        QCOMPARE(gomokuOf(answered).moves, (std::vector<int>{112, 113}));
        QCOMPARE(answered.receipt, (JunqiReceipt{"a", std::nullopt}));

        // A host command leaves the guest's receipt alone.
        const JunqiRoom hostMove =
            BoardRoomStore::applyBoardCommand(*store, room.id, QString(), placeAt(114, 3, "b"));
        QCOMPARE(hostMove.receipt, (JunqiReceipt{"a", std::nullopt}));
    }

    void aFamilyTableKeepsItsSeatForTheFirstParent_data()
    {
        QTest::addColumn<bool>("withMove");
        QTest::newRow("another parent's join") << false;
        QTest::newRow("another parent's move") << true;
    }

    // Runs once with a bare join and once with a move, because a family input may carry a command
    // or none. Either way a second parent must be turned away before anything is stored.
    void aFamilyTableKeepsItsSeatForTheFirstParent()
    {
        QFETCH(bool, withMove);
        TrainingFile file;
        auto store = file.open();
        const JunqiBinding binding{QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid(), 1};
        JunqiRoom room = BoardRoomStore::openBoardRoom(*store, BoardGameKind::gomoku, JunqiMode::family, binding,
                                                       std::nullopt, GoBoardSize::nineteen);
        // An input without a command just takes the seat; the first parent to send one becomes the
        // opponent.
        room = BoardRoomStore::applyFamilyInput(*store, FamilyJunqiInput{room.id, "parent-a", std::nullopt}, room);
        QCOMPARE(room.opponent, QStringLiteral("parent-a"));
        room = BoardRoomStore::applyBoardCommand(*store, room.id, std::nullopt, placeAt(0, room.version, "child-1"));
        // Counted after the child's move, so the comparison below shows whether the refused parent
        // left a request row behind.
        const qint64 requests = rowCount(*store, "SELECT count(*) FROM junqiRequest");

        // The move would be legal and names the current version, so the seat is the one thing
        // wrong with it.
        const std::optional<Command> command = withMove ? std::optional(placeAt(1, room.version, "b-1")) : std::nullopt;
        QCOMPARE(commandErrorOf([&] {
                     BoardRoomStore::applyFamilyInput(*store, FamilyJunqiInput{room.id, "parent-b", command}, room);
                 }),
                 QStringLiteral("另一位家长已入座。"));
        QCOMPARE(BoardRoomStore::boardRooms(*store).first().toJson(), room.toJson());
        QCOMPARE(rowCount(*store, "SELECT count(*) FROM junqiRequest"), requests);

        // The seated parent's move still goes through.
        room = BoardRoomStore::applyFamilyInput(
            *store, FamilyJunqiInput{room.id, "parent-a", placeAt(1, room.version, "a-1")}, room);
        QCOMPARE(gomokuOf(room).moves, (std::vector<int>{0, 1}));
        QCOMPARE(room.receipt, (JunqiReceipt{"a-1", std::nullopt}));
    }

    // Each row spoils one value and keeps the others valid, so the message shows which check
    // refused the command. The table is at version 1 when the command arrives, which makes version
    // 0 an old one; -1 stands for a command with no version at all.
    void refusedCommandsChangeNothing_data()
    {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("point");
        QTest::addColumn<QString>("error");
        QTest::newRow("old version") << QString() << "x" << 0 << 112 << "棋局已更新，请重新选择。";
        QTest::newRow("no version") << QString() << "x" << -1 << 112 << "棋局已更新，请重新选择。";
        QTest::newRow("empty id") << QString() << "" << 1 << 112 << "走棋编号无效。";
        QTest::newRow("id of 101 bytes") << QString() << QString(101, u'x') << 1 << 112 << "走棋编号无效。";
        QTest::newRow("another guest") << "stranger" << "x" << 1 << 112 << "此棋位属于另一位玩家。";
        QTest::newRow("engine refusal") << QString() << "x" << 1 << 400 << "请选择棋盘上的交叉点。";
    }

    // A refusal must leave the room as it was and must not record the id, or a corrected command
    // sent under that id would be taken for a repeat.
    void refusedCommandsChangeNothing()
    {
        QFETCH(QString, actor);
        QFETCH(QString, id);
        QFETCH(int, version);
        QFETCH(int, point);
        QFETCH(QString, error);
        TrainingFile file;
        auto store = file.open();
        JunqiRoom room = BoardRoomStore::openBoardRoom(*store, BoardGameKind::gomoku, JunqiMode::browser, std::nullopt,
                                                       std::nullopt, GoBoardSize::nineteen);
        room = BoardRoomStore::joinBoardRoom(*store, room.id, JunqiMode::browser, room.invitation, "friend");
        Command command = placeAt(point, version, id.toStdString());
        // The table of rows can hold only an int, so the negative number is turned into a missing
        // version here.
        if (version < 0)
            command.version.reset();
        const std::optional<QString> sender = actor.isEmpty() ? std::nullopt : std::optional(actor);
        QCOMPARE(commandErrorOf([&] { BoardRoomStore::applyBoardCommand(*store, room.id, sender, command); }), error);
        QCOMPARE(BoardRoomStore::boardRooms(*store).first().toJson(), room.toJson());
        // Zero rows also shows that opening and joining a table are not recorded as requests.
        QCOMPARE(rowCount(*store, "SELECT count(*) FROM junqiRequest"), 0);
    }

    // Modes are passed as int and cast back in the test. The refused rows share one message, so a
    // caller cannot tell from it whether the mode, the invitation, the player name or the kind of
    // table was wrong.
    void joiningNeedsTheTablesModeAndInvitation_data()
    {
        QTest::addColumn<int>("tableMode");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("rightInvitation");
        QTest::addColumn<QString>("player");
        QTest::addColumn<QString>("error");
        const int browser = int(JunqiMode::browser);
        QTest::newRow("seated") << browser << browser << true << "p1" << "";
        QTest::newRow("other mode") << browser << int(JunqiMode::internet) << true << "p1" << "邀请已失效。";
        QTest::newRow("wrong invitation") << browser << browser << false << "p1" << "邀请已失效。";
        QTest::newRow("empty player") << browser << browser << true << "" << "邀请已失效。";
        QTest::newRow("computer table") << int(JunqiMode::computer) << int(JunqiMode::computer) << true << "p1"
                                        << "邀请已失效。";
    }

    void joiningNeedsTheTablesModeAndInvitation()
    {
        QFETCH(int, tableMode);
        QFETCH(int, mode);
        QFETCH(bool, rightInvitation);
        QFETCH(QString, player);
        QFETCH(QString, error);
        TrainingFile file;
        auto store = file.open();
        // A computer table is opened with a difficulty, the others without one.
        const auto difficulty = JunqiMode(tableMode) == JunqiMode::computer
            ? std::optional(ComputerDifficulty::low)
            : std::nullopt;
        const JunqiRoom room = BoardRoomStore::openBoardRoom(*store, BoardGameKind::reversi, JunqiMode(tableMode),
                                                             std::nullopt, difficulty, GoBoardSize::nineteen);
        // Adding a character gives a text that differs from the invitation whatever that was.
        const QString invitation = rightInvitation ? room.invitation : room.invitation + "x";
        QCOMPARE(commandErrorOf([&] {
                     BoardRoomStore::joinBoardRoom(*store, room.id, JunqiMode(mode), invitation, player);
                 }),
                 error);
        const JunqiRoom stored = BoardRoomStore::boardRooms(*store).first();
        // Taking the seat counts as a change of the room and raises its version by one; a refused
        // join leaves the version alone.
        QCOMPARE(stored.version, room.version + (error.isEmpty() ? 1 : 0));
        if (error.isEmpty()) {
            QCOMPARE(stored.opponent, player);
            // A second player cannot take the seat.
            QCOMPARE(commandErrorOf([&] {
                         // Mode and invitation are right here, so this refusal is about the seat
                         // and has its own message.
                         BoardRoomStore::joinBoardRoom(*store, room.id, JunqiMode(mode), invitation, "p2");
                     }),
                     QStringLiteral("另一位玩家已入座。"));
        }
    }

    void computerActsOnlyAtComputerTables()
    {
        TrainingFile file;
        auto store = file.open();
        const JunqiRoom browser = BoardRoomStore::openBoardRoom(*store, BoardGameKind::gomoku, JunqiMode::browser,
                                                                std::nullopt, std::nullopt, GoBoardSize::nineteen);
        // The new table is at version 0 and the turn names version 0, so the refusal comes from
        // the table's mode and not from an old version.
        QCOMPARE(commandErrorOf([&] {
                     BoardRoomStore::applyComputerTurn(*store, ComputerTurn{browser.id, placeAt(1, 0, "computer-0")});
                 }),
                 QStringLiteral("棋位与对战模式不符。"));
        const JunqiRoom computer = BoardRoomStore::openBoardRoom(
            *store, BoardGameKind::reversi, JunqiMode::computer, std::nullopt, ComputerDifficulty::low, GoBoardSize::nine);
        // The name "computer" does not open the computer's seat through the normal command path;
        // its moves come in through applyComputerTurn.
        QCOMPARE(commandErrorOf([&] {
                     BoardRoomStore::applyBoardCommand(*store, computer.id, QStringLiteral("computer"),
                                                       requestOf("pass", computer.version, "x"));
                 }),
                 QStringLiteral("棋位与对战模式不符。"));
        // A table id that the store does not know gets the same answer as a closed table.
        QCOMPARE(commandErrorOf([&] {
                     BoardRoomStore::applyBoardCommand(*store, QUuid::createUuid(), std::nullopt,
                                                       requestOf("pass", 0, "x"));
                 }),
                 QStringLiteral("这张棋桌已关闭。"));
    }

    // At low difficulty one undo takes back the child's move together with the computer's reply,
    // so it is the child's turn again afterwards.
    void lowDifficultyTakeBacksReturnToPracticeCheckpoints()
    {
        TrainingFile file;
        auto store = file.open();
        const JunqiRoom room = BoardRoomStore::openBoardRoom(*store, BoardGameKind::gomoku, JunqiMode::computer,
                                                             std::nullopt, ComputerDifficulty::low, GoBoardSize::nine);
        playRound(*store, room.id, 112, 113, "m1");
        JunqiRoom played = playRound(*store, room.id, 100, 101, "m2");
        // One checkpoint for each move of the child, made at 0 and at 2 stones on the board. The
        // first undo goes back to 2 stones and drops that checkpoint, the second goes back to 0,
        // and a third finds none left and is refused.
        QCOMPARE(played.practiceCheckpoints, (QList<qint64>{0, 2}));

        played = BoardRoomStore::applyBoardCommand(*store, room.id, std::nullopt, requestOf("undo", played.version, "u1"));
        QCOMPARE(gomokuOf(played).moves, (std::vector<int>{112, 113}));
        QCOMPARE(played.practiceCheckpoints, (QList<qint64>{0}));
        played = BoardRoomStore::applyBoardCommand(*store, room.id, std::nullopt, requestOf("undo", played.version, "u2"));
        QVERIFY(gomokuOf(played).moves.empty());
        // Both an absent list and an empty one mean that nothing is left to take back.
        QVERIFY(!played.practiceCheckpoints || played.practiceCheckpoints->isEmpty());
        QCOMPARE(commandErrorOf([&] {
                     BoardRoomStore::applyBoardCommand(*store, room.id, std::nullopt,
                                                       requestOf("undo", played.version, "u3"));
                 }),
                 QStringLiteral("只有低难度练习局可以撤回自己走过的棋。"));
    }

    void mediumDifficultyKeepsNoCheckpointsAndRefusesTakeBacks()
    {
        TrainingFile file;
        auto store = file.open();
        // The board size belongs to Go. Gomoku ignores the nine given here: point 112 is accepted
        // although a 9 by 9 board has just 81 points.
        const JunqiRoom room = BoardRoomStore::openBoardRoom(*store, BoardGameKind::gomoku, JunqiMode::computer,
                                                             std::nullopt, ComputerDifficulty::medium, GoBoardSize::nine);
        const JunqiRoom played = playRound(*store, room.id, 112, 113, "m1");
        // The list is absent, not empty, and the undo is refused although the child has just
        // moved, with the same message as a low table that has run out of checkpoints.
        QVERIFY(!played.practiceCheckpoints);
        QCOMPARE(commandErrorOf([&] {
                     BoardRoomStore::applyBoardCommand(*store, room.id, std::nullopt,
                                                       requestOf("undo", played.version, "u1"));
                 }),
                 QStringLiteral("只有低难度练习局可以撤回自己走过的棋。"));
    }

    // At a computer table a restart needs no separate answer: one command asks for it and has it
    // accepted.
    void restartArchivesTheUnfinishedGameAndClearsPracticeState()
    {
        TrainingFile file;
        auto store = file.open();
        const JunqiRoom room = BoardRoomStore::openBoardRoom(*store, BoardGameKind::gomoku, JunqiMode::computer,
                                                             std::nullopt, ComputerDifficulty::low, GoBoardSize::nine);
        const JunqiRoom played = playRound(*store, room.id, 112, 113, "m1");
        const JunqiRoom restarted =
            BoardRoomStore::applyBoardCommand(*store, room.id, std::nullopt, requestOf("restart", played.version, "r"));
        // The restart and the computer's acceptance are two engine changes.
        QCOMPARE(restarted.version, played.version + 2);
        QVERIFY(gomokuOf(restarted).moves.empty());
        // The table keeps its id, but the new game gets its own. Prizes are booked under the game
        // id, so a rematch can earn one separately.
        QVERIFY(gomokuOf(restarted).id != gomokuOf(played).id);
        QVERIFY(!restarted.practiceCheckpoints);
        QVERIFY(!restarted.prize);
        const QList<JunqiArchive> archives = BoardRoomStore::boardArchives(*store, BoardGameKind::gomoku);
        QCOMPARE(archives.size(), 1);
        // Only the end of the label is compared, which gives the reason the game stopped.
        QVERIFY2(archives[0].label.endsWith(QStringLiteral("双方同意重新开始")), qPrintable(archives[0].label));
    }

    // The winning move does everything in one command: it ends the game, records the prize in the
    // room, books it in the wallet and archives the game.
    void winningBooksThePrizeOnceAndArchivesTheGame()
    {
        TrainingFile file;
        auto store = file.open();
        const JunqiRoom room = storeFourInARow(*store, ComputerDifficulty::medium);
        // Read before the winning move, then compared with the prize that move records. The check
        // for at least one star keeps the test from passing with nothing to book.
        const GameRewardResult offer =
            store->boardGamePrizeOffer(BoardGameKind::gomoku, ComputerDifficulty::medium, Date::now());
        QVERIFY(offer.amount >= 1);

        const JunqiRoom won = BoardRoomStore::applyBoardCommand(*store, room.id, std::nullopt, placeAt(4, room.version, "w"));
        QVERIFY(won.isGameOver());
        QCOMPARE(won.prize->amount, offer.amount);
        const QList<WalletEvent> events = ledgerEvents(*store);
        QCOMPARE(events.size(), 1);
        // The event id is built from the game id, so a booking can be traced to one game and a
        // second one for it would carry the same id.
        QCOMPARE(events[0].id, "game_win:" + won.gameID());
        QCOMPARE(events[0].kind, WalletEvent::Kind::gameWin);
        QCOMPARE(events[0].stars, offer.amount);
        QCOMPARE(events[0].note, QStringLiteral("五子棋 · 中难度胜局"));
        QCOMPARE(BoardRoomStore::boardArchives(*store, BoardGameKind::gomoku).size(), 1);

        // The same command again, and a restart after the end, add no prize and no archive.
        BoardRoomStore::applyBoardCommand(*store, room.id, std::nullopt, placeAt(4, room.version, "w"));
        // The finished game was archived when it was won, so this restart adds no second archive,
        // unlike the restart of an unfinished game.
        const JunqiRoom restarted =
            BoardRoomStore::applyBoardCommand(*store, room.id, std::nullopt, requestOf("restart", won.version, "r"));
        QVERIFY(!restarted.prize);
        QCOMPARE(ledgerEvents(*store).size(), 1);
        QCOMPARE(BoardRoomStore::boardArchives(*store, BoardGameKind::gomoku).size(), 1);
    }

    // Two ways to end a game without stars: a loss at a difficulty whose prize does not matter,
    // and a win where the offer itself is zero.
    void losingOrAnEmptyOfferBooksNothing_data()
    {
        QTest::addColumn<int>("difficulty");
        QTest::addColumn<bool>("childWins");
        QTest::addColumn<QString>("reason");
        QTest::newRow("lost") << int(ComputerDifficulty::high) << false << "本局未获胜";
        QTest::newRow("won at low difficulty") << int(ComputerDifficulty::low) << true << "";
    }

    // The room still records a prize of 0 with a reason, so the child can be told why, while the
    // wallet gets no event. The game is archived in both cases.
    void losingOrAnEmptyOfferBooksNothing()
    {
        QFETCH(int, difficulty);
        QFETCH(bool, childWins);
        QFETCH(QString, reason);
        TrainingFile file;
        auto store = file.open();
        const JunqiRoom room = storeFourInARow(*store, ComputerDifficulty(difficulty));
        const GameRewardResult offer =
            store->boardGamePrizeOffer(BoardGameKind::gomoku, ComputerDifficulty(difficulty), Date::now());
        JunqiRoom ended;
        if (childWins) {
            QCOMPARE(offer.amount, 0);
            ended = BoardRoomStore::applyBoardCommand(*store, room.id, std::nullopt, placeAt(4, room.version, "w"));
        } else {
            // Point 200 neither completes the child's row 0 to 3 nor blocks 34, so the computer's
            // next stone makes five in a row from 30 to 34.
            const JunqiRoom moved =
                BoardRoomStore::applyBoardCommand(*store, room.id, std::nullopt, placeAt(200, room.version, "m"));
            ended = BoardRoomStore::applyComputerTurn(*store,
                                                      ComputerTurn{room.id, placeAt(34, moved.version, "computer-x")});
        }
        QVERIFY(ended.isGameOver());
        QCOMPARE(ended.prize->amount, 0);
        // A row without a reason of its own expects the one the offer gave, which shows that the
        // store passes it on to the finished game.
        QCOMPARE(ended.prize->reason, reason.isEmpty() ? offer.reason : reason);
        QVERIFY(ledgerEvents(*store).isEmpty());
        QCOMPARE(BoardRoomStore::boardArchives(*store, BoardGameKind::gomoku).size(), 1);
    }

    // Takes its rows from the list of game kinds, so a newly added kind is tested without a change
    // here. firstHostCommand must then be able to open it.
    void computerAnswersEveryGameKind_data()
    {
        QTest::addColumn<int>("kind");
        for (const BoardGameKind kind : BoardGameKind::allCases())
            QTest::newRow(qPrintable(kind.rawValue())) << int(kind.value());
    }

    void computerAnswersEveryGameKind()
    {
        QFETCH(int, kind);
        TrainingFile file;
        auto store = file.open();
        JunqiRoom room = BoardRoomStore::openBoardRoom(*store, BoardGameKind::Case(kind), JunqiMode::computer,
                                                       std::nullopt, ComputerDifficulty::low, GoBoardSize::nine);
        // In Junqi the child first lays out and declares ready; elsewhere the child moves first.
        std::optional<ComputerTurn> turn;
        // choose returns nothing while it is not the computer's turn, so the child plays one
        // command and the loop asks again. In most games the second call already gives a turn.
        // There are four calls with at most three useful child commands between them: in Junqi
        // layout, ready and, if the child is to move, a first move.
        for (int step = 0; step < 4 && !turn; ++step) {
            turn = ComputerTurn::choose({room.id, room.version, room.closed, room.difficulty, room.rules});
            if (!turn)
                room = BoardRoomStore::applyBoardCommand(*store, room.id, std::nullopt,
                                                         firstHostCommand(room, step));
        }
        QVERIFY(turn);
        const JunqiRoom answered = BoardRoomStore::applyComputerTurn(*store, *turn);
        // The chosen turn must be legal for the engine and is applied as one change.
        QCOMPARE(answered.version, room.version + 1);
    }

private:
    /// A legal opening command of the child at `step` for the room's game.
    static Command firstHostCommand(const JunqiRoom &room, int step)
    {
        // The step makes each id different, so the second and third commands are not taken for
        // repeats of the first.
        const std::string id = "opening-" + std::to_string(step);
        switch (room.kind().value()) {
        case BoardGameKind::junqi:
            // Junqi needs two commands before play: a layout, with random set so that no positions
            // have to be given, and then ready. From step 2 on it continues to the list of legal
            // moves below.
            if (step < 2) {
                Command command = requestOf(step == 0 ? "layout" : "ready", room.version, id);
                if (step == 0)
                    command.random = true;
                return command;
            }
            break;
        // Gomoku and Go start on an empty board, so a fixed point will do and the page state is
        // not needed.
        case BoardGameKind::gomoku:
            return placeAt(112, room.version, id);
        case BoardGameKind::go:
            return placeAt(0, room.version, id);
        default:
            break;
        }
        // Reversi lists legal points, Jungle legal targets by cell, chess and xiangqi legal moves.
        // Junqi lists its legal targets beside the game, the others inside it.
        const QJsonObject state = QJsonDocument::fromJson(room.pageState(false).toUtf8()).object();
        // The shape of "legal" tells the games apart: an array of numbers holds points to place
        // on, an array of objects holds from and to pairs, and an object maps a cell to an array
        // of targets.
        const QJsonValue legal = state.contains("legal") ? state.value("legal")
                                                         : state.value("game").toObject().value("legal");
        // Taking the first entry needs at least one legal move, which an opening position has when
        // the child is to move.
        if (legal.isArray() && legal.toArray().first().isDouble())
            return placeAt(legal.toArray().first().toInt(), room.version, id);
        Command move = requestOf("move", room.version, id);
        if (legal.isArray()) {
            move.from = legal.toArray().first().toObject().value("from").toInt();
            move.to = legal.toArray().first().toObject().value("to").toInt();
        } else {
            // Cell numbers are the keys of the object and therefore text. An entry "12" with the
            // targets 13 and 21 would give a move from 12 to 13.
            const QString cell = legal.toObject().keys().first();
            move.from = cell.toInt();
            move.to = legal.toObject().value(cell).toArray().first().toInt();
        }
        return move;
    }
};

KIVORA_REGISTER_TEST(BoardCommandsTest)
#include "BoardCommandsTest.moc"
