// A child with the sqlite3 tool against the stored board tables, on a store opened as the
// program opens a child's store: no forged table pays a prize, and a forged one is set aside
// with the games' damaged-save sentence while the child's own tables keep paying.

#include "KivoraCore/BoardGames/ComputerTurn.h"
#include "KivoraCore/BoardTables/JunqiHost.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Training/BoardRoomStore.h"
#include "KivoraCore/Training/DamagedSaves.h"
#include "KivoraCore/Training/StoredBoardRoom.h"
#include "KivoraCore/Wallet/RecordSeal.h"
#include "junqi-rules/GameError.h"
#include "tests/KivoraCore/Training/TrainingTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <functional>

using namespace kivora;
using namespace kivora::testing;

namespace {

/// A move's id: the prefix and the number. Appended rather than `prefix + std::to_string(n)`,
/// which GCC 12 at -O3 reports as an overlapping copy (-Wrestrict) that cannot happen.
std::string moveID(const char *prefix, int number)
{
    return std::string(prefix).append(std::to_string(number));
}

Command stoneAt(int point, qint64 version, const std::string &id)
{
    Command command;
    command.type = "place";
    command.to = point;
    command.version = version;
    command.id = id;
    return command;
}

/// `type` (with `point` or `accept`) sent to the stored table `room` from `actor`'s seat.
JunqiRoom sendCommand(TrainingStore &store, const JunqiRoom &room, const std::optional<QString> &actor,
                      const std::string &type, std::optional<int> point, std::optional<bool> accept,
                      const std::string &id)
{
    Command command = stoneAt(point.value_or(0), room.version, id);
    command.type = type;
    command.to = point;
    command.accept = accept;
    return BoardRoomStore::applyBoardCommand(store, room.id, actor, command);
}

/// The child's training database, its store as the program opens it, and the child's own
/// sqlite3 connection to the file.
class ChildBoardFile {
public:
    ChildBoardFile() : m_store(m_file.openAsChildStore()) {}

    TrainingStore &store() { return *m_store; }

    /// The program started again on the same file.
    void restart()
    {
        m_store.reset();
        m_store = m_file.open(ledgerKey(), false, std::nullopt, false,
                              LedgerBinding{QStringLiteral("training.sqlite"), true});
    }

    void forge(const QString &sql, const StatementArguments &arguments) { m_file.executeOutsideStore(sql, arguments); }

    qint64 count(const QString &sql)
    {
        return m_store->read([&sql](Database &database) { return database.fetchScalar<qint64>(sql); });
    }

    qint64 prizes() { return count(QStringLiteral("SELECT count(*) FROM rewardEvent WHERE id LIKE 'game_win:%'")); }

private:
    TrainingFile m_file;
    std::unique_ptr<TrainingStore> m_store;
};

/// `room` with the child (black) holding 0..3 and the computer 30..33: the child's next stone
/// at 4 wins. Made on the value only, as a child would write it.
JunqiRoom withFourInARow(JunqiRoom room)
{
    for (int step = 0; step < 4; ++step) {
        room.apply(false, stoneAt(step, room.version, "forged"));
        room.apply(true, stoneAt(30 + step, room.version, "forged"));
    }
    return room;
}

JunqiRoom openComputerGomoku(TrainingStore &store)
{
    return BoardRoomStore::openBoardRoom(store, BoardGameKind::gomoku, JunqiMode::computer, std::nullopt,
                                         ComputerDifficulty::high, GoBoardSize::nineteen);
}

void rewriteRow(ChildBoardFile &child, const JunqiRoom &forged)
{
    child.forge(QStringLiteral("UPDATE boardRoom SET data=? WHERE id=?"),
                {Json::serialize(forged.toJson()), uuidText(forged.id)});
}

/// Each attack leaves a forged table in the file and returns the table the child then plays
/// the winning stone at, with the version the child's page would show.
using BoardAttack = std::function<JunqiRoom(ChildBoardFile &)>;

JunqiRoom fourWrittenIntoTheOpenTable(ChildBoardFile &child)
{
    const JunqiRoom forged = withFourInARow(openComputerGomoku(child.store()));
    rewriteRow(child, forged);
    return forged;
}

JunqiRoom fourWrittenWhileTheProgramWasClosed(ChildBoardFile &child)
{
    const JunqiRoom forged = withFourInARow(openComputerGomoku(child.store()));
    rewriteRow(child, forged);
    child.restart();
    return forged;
}

JunqiRoom computerTableInserted(ChildBoardFile &child)
{
    JunqiRoom forged =
        withFourInARow([] {
            JunqiRoom room = JunqiRoom::create(BoardGameKind::gomoku, JunqiMode::computer, std::nullopt,
                                               ComputerDifficulty::high, GoBoardSize::nineteen);
            room.seat(QStringLiteral("computer"));
            return room;
        }());
    child.forge(QStringLiteral("INSERT INTO boardRoom (id,kind,data) VALUES (?,'gomoku',?)"),
                {uuidText(forged.id), Json::serialize(forged.toJson())});
    child.restart();
    return forged;
}

/// A friends' table where the child played both seats up to four in a row, turned into a
/// computer table of the high difficulty.
JunqiRoom friendsTableTurnedIntoTheComputers(ChildBoardFile &child)
{
    JunqiRoom room = BoardRoomStore::openBoardRoom(child.store(), BoardGameKind::gomoku, JunqiMode::browser,
                                                   std::nullopt, std::nullopt, GoBoardSize::nineteen);
    room = BoardRoomStore::joinBoardRoom(child.store(), room.id, JunqiMode::browser, room.invitation,
                                         QStringLiteral("friend"));
    for (int step = 0; step < 4; ++step) {
        room = BoardRoomStore::applyBoardCommand(child.store(), room.id, std::nullopt,
                                                 stoneAt(step, room.version, moveID("c", step)));
        room = BoardRoomStore::applyBoardCommand(child.store(), room.id, QStringLiteral("friend"),
                                                 stoneAt(30 + step, room.version, moveID("f", step)));
    }
    room.mode = JunqiMode::computer;
    room.difficulty = ComputerDifficulty::high;
    room.opponent = QStringLiteral("computer");
    rewriteRow(child, room);
    child.restart();
    return room;
}

/// Four stones in a row appended to the open table's game as a change row of its own.
JunqiRoom fourAppendedAsAChange(ChildBoardFile &child)
{
    const JunqiRoom room = openComputerGomoku(child.store());
    const JunqiRoom forged = withFourInARow(room);
    const QJsonArray steps{
        QJsonObject{{"p", QJsonArray{"rules", "gomoku", "_0", "moves"}}, {"a", QJsonArray{0, 30, 1, 31, 2, 32, 3, 33}}},
        QJsonObject{{"p", QJsonArray{"version"}}, {"s", forged.version}}};
    child.forge(QStringLiteral("INSERT INTO boardRoomChange (room,seq,data) VALUES (?,0,?)"),
                {uuidText(room.id), Json::serialize(steps)});
    child.restart();
    return forged;
}

/// The child's first stone and the computer's answer played, then the child's change row
/// rewritten to hold four in a row, while the program holds the table and its seal's running
/// state.
JunqiRoom changeRewrittenWhileTheProgramRuns(ChildBoardFile &child)
{
    JunqiRoom room = openComputerGomoku(child.store());
    const JunqiRoom forged = withFourInARow(room);
    room = BoardRoomStore::applyBoardCommand(child.store(), room.id, std::nullopt, stoneAt(0, room.version, "c0"));
    room = BoardRoomStore::applyComputerTurn(child.store(), ComputerTurn{room.id, stoneAt(30, room.version, "k0")});
    const QJsonArray steps{
        QJsonObject{{"p", QJsonArray{"rules", "gomoku", "_0", "moves"}}, {"a", QJsonArray{0, 30, 1, 31, 2, 32, 3, 33}}},
        QJsonObject{{"p", QJsonArray{"version"}}, {"s", forged.version}}};
    child.forge(QStringLiteral("UPDATE boardRoomChange SET data=? WHERE room=? AND seq=0"),
                {Json::serialize(steps), uuidText(room.id)});
    child.forge(QStringLiteral("DELETE FROM boardRoomChange WHERE room=? AND seq>0"), {uuidText(room.id)});
    return forged;
}

/// Whether the seal stored for the table `id` vouches for its rows as they are now, checked
/// from scratch over the whole form as a restarted program checks it.
bool sealVouchesForTheRows(TrainingStore &store, const QUuid &id)
{
    return store.read([&id](Database &database) {
        const QString idText = uuidText(id);
        StoredBoardRoom rows{
            database.fetchScalar<QByteArray>(QStringLiteral("SELECT data FROM boardRoom WHERE id=?"), {idText}), {}};
        for (const Row &row : database.fetchAll(
                 QStringLiteral("SELECT data FROM boardRoomChange WHERE room=? ORDER BY seq"), {idText}))
            rows.changes.push_back(row.blob(0));
        return RecordSeal::vouchesFor(RecordSeal::Store::boardRoom, idText, rows.form(), database);
    });
}

/// The child plays the winning stone at 4 on `forged`: the sentence that refuses it, or empty.
QString refusalOfTheWinningStone(ChildBoardFile &child, const JunqiRoom &forged)
{
    try {
        BoardRoomStore::applyBoardCommand(child.store(), forged.id, std::nullopt, stoneAt(4, forged.version, "win"));
    } catch (const GameError &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace

class BoardTableSealsTest : public QObject {
    Q_OBJECT

private slots:
    void forgedTablesPayNothing_data()
    {
        QTest::addColumn<BoardAttack>("attack");
        QTest::newRow("four in a row written into the open table") << BoardAttack(fourWrittenIntoTheOpenTable);
        QTest::newRow("four in a row written while the program was closed")
            << BoardAttack(fourWrittenWhileTheProgramWasClosed);
        QTest::newRow("a computer table inserted") << BoardAttack(computerTableInserted);
        QTest::newRow("a friends' table turned into the computer's")
            << BoardAttack(friendsTableTurnedIntoTheComputers);
        QTest::newRow("four in a row appended as a change") << BoardAttack(fourAppendedAsAChange);
        QTest::newRow("a change row rewritten while the program runs")
            << BoardAttack(changeRewrittenWhileTheProgramRuns);
    }

    void forgedTablesPayNothing()
    {
        QFETCH(BoardAttack, attack);
        ChildBoardFile child;
        const JunqiRoom forged = attack(child);
        // The program reads its tables (as the board page does when it opens) and the child
        // plays the winning stone.
        const QList<JunqiRoom> shown = BoardRoomStore::boardRooms(child.store());
        const QString refusal = refusalOfTheWinningStone(child, forged);
        QCOMPARE(child.prizes(), 0);
        QVERIFY2(!refusal.isEmpty(), "the forged table took the winning stone");
        // Set aside once: when read (the table then is gone), or at the stone, with the
        // games' sentence.
        QCOMPARE(refusal, shown.isEmpty() ? QStringLiteral("这张棋桌已关闭。") : DamagedSaves::setAsideSentence);
        QCOMPARE(child.count(QStringLiteral("SELECT count(*) FROM walletQuarantine WHERE id LIKE 'boardRoom:%'")), 1);
        QCOMPARE(child.count(QStringLiteral("SELECT count(*) FROM boardRoom")), 0);
        // The kind opens afresh.
        openComputerGomoku(child.store());
    }

    void theTabOfATableSetAsideSaysSo()
    {
        ChildBoardFile child;
        rewriteRow(child, withFourInARow(openComputerGomoku(child.store())));
        child.restart();
        auto store = std::shared_ptr<TrainingStore>(&child.store(), [](TrainingStore *) {});
        const JunqiHost host(store, QUuid::createUuid());
        QVERIFY(!host.table(BoardGameKind::gomoku).room());
        QCOMPARE(host.table(BoardGameKind::gomoku).problem(), DamagedSaves::setAsideSentence);
        QCOMPARE(host.problem(), std::nullopt);
    }

    void aMoveWritesOnlyWhatItAddsAndTheGameReadsBackWhole()
    {
        ChildBoardFile child;
        JunqiRoom room = BoardRoomStore::openBoardRoom(child.store(), BoardGameKind::go, JunqiMode::browser, std::nullopt,
                                                       std::nullopt, GoBoardSize::nine);
        room = BoardRoomStore::joinBoardRoom(child.store(), room.id, JunqiMode::browser, room.invitation,
                                             QStringLiteral("friend"));
        const QString whole = QStringLiteral("SELECT length(data) FROM boardRoom");
        const qint64 firstSize = child.count(whole);
        qint64 largestChange = 0;
        // The child fills the upper four rows, the friend the lower four: 72 moves, none taken.
        for (int turn = 0; turn < 36; ++turn) {
            room = BoardRoomStore::applyBoardCommand(child.store(), room.id, std::nullopt,
                                                     stoneAt(turn, room.version, moveID("c", turn)));
            room = BoardRoomStore::applyBoardCommand(child.store(), room.id, QStringLiteral("friend"),
                                                     stoneAt(45 + turn, room.version, moveID("f", turn)));
            largestChange = std::max(largestChange, child.count(QStringLiteral("SELECT coalesce(max(length(data)), 0) FROM boardRoomChange")));
            QVERIFY(child.count(QStringLiteral("SELECT count(*) FROM boardRoomChange")) <= 64);
        }
        // A move's row stays small while the game grows; the whole table was written again
        // once after 64 changes.
        QVERIFY2(largestChange < 300, qPrintable(QString::number(largestChange)));
        QVERIFY(child.count(whole) > firstSize);
        QCOMPARE(child.count(QStringLiteral("SELECT count(*) FROM boardRoomChange")), 72 - 64);
        child.restart();
        const QList<JunqiRoom> stored = BoardRoomStore::boardRooms(child.store());
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().toJson(), room.toJson());
    }

    // A take-back and a restart shorten or replace the move list: their changes set the list
    // again, and the game reads back as it was played.
    void aTakeBackAndARestartReadBackWhole()
    {
        ChildBoardFile child;
        JunqiRoom room = BoardRoomStore::openBoardRoom(child.store(), BoardGameKind::go, JunqiMode::browser, std::nullopt,
                                                       std::nullopt, GoBoardSize::nine);
        room = BoardRoomStore::joinBoardRoom(child.store(), room.id, JunqiMode::browser, room.invitation,
                                             QStringLiteral("friend"));
        int request = 0;
        TrainingStore &store = child.store();
        const auto send = [&](const std::optional<QString> &actor, const std::string &type, std::optional<int> point,
                              std::optional<bool> accept = std::nullopt) {
            room = sendCommand(store, room, actor, type, point, accept, "r" + std::to_string(request++));
        };
        const QString friendSeat = QStringLiteral("friend");
        send(std::nullopt, "place", 40);
        send(friendSeat, "place", 41);
        send(std::nullopt, "place", 31);
        send(friendSeat, "undo", std::nullopt);
        send(std::nullopt, "answer", std::nullopt, true);
        QCOMPARE(std::get<GoGame>(room.rules).moves.size(), size_t(2));
        send(std::nullopt, "place", 22);
        send(friendSeat, "restart", std::nullopt);
        send(std::nullopt, "answer", std::nullopt, true);
        QVERIFY(std::get<GoGame>(room.rules).moves.empty());
        // The restarted game changes colours: the friend opens it.
        send(friendSeat, "place", 60);
        child.restart();
        const QList<JunqiRoom> stored = BoardRoomStore::boardRooms(child.store());
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().toJson(), room.toJson());
        QCOMPARE(std::get<GoGame>(stored.first().rules).moves.size(), size_t(1));
    }

    // A move seals its table by adding its change to the seal's running state: after every
    // command (moves, take-backs, a read of the tables, a restarted game, the whole table
    // written again, a restart of the program in the middle) the seal is the one made from
    // scratch over the rows.
    void theSealMadeInStepsIsTheSealMadeFromScratch()
    {
        ChildBoardFile child;
        JunqiRoom room = BoardRoomStore::openBoardRoom(child.store(), BoardGameKind::go, JunqiMode::browser, std::nullopt,
                                                       std::nullopt, GoBoardSize::nine);
        const QString friendSeat = QStringLiteral("friend");
        room = BoardRoomStore::joinBoardRoom(child.store(), room.id, JunqiMode::browser, room.invitation, friendSeat);
        // The lambdas hold the store, not the child's file (whose type is local to this file).
        TrainingStore *store = &child.store();
        int request = 0;
        int commands = 0;
        const auto send = [&](const std::optional<QString> &actor, const std::string &type, std::optional<int> point,
                              std::optional<bool> accept = std::nullopt) {
            room = sendCommand(*store, room, actor, type, point, accept, moveID("s", request++));
            ++commands;
            QVERIFY2(sealVouchesForTheRows(*store, room.id), qPrintable(QString::number(commands)));
        };
        // The child fills the upper rows from `from`, the friend the lower ones.
        const auto play = [&](int from, int turns) {
            for (int turn = from; turn < from + turns; ++turn) {
                send(std::nullopt, "place", turn);
                send(friendSeat, "place", 45 + turn);
            }
        };
        play(0, 3);
        send(std::nullopt, "place", 3);
        send(friendSeat, "undo", std::nullopt);
        send(std::nullopt, "answer", std::nullopt, true);
        QCOMPARE(std::get<GoGame>(room.rules).moves.size(), size_t(6));
        // The board page reads its tables between two moves.
        QCOMPARE(BoardRoomStore::boardRooms(*store).size(), 1);
        send(std::nullopt, "place", 3);
        child.restart();
        store = &child.store();
        QVERIFY(sealVouchesForTheRows(*store, room.id));
        send(friendSeat, "restart", std::nullopt);
        send(std::nullopt, "answer", std::nullopt, true);
        QVERIFY(std::get<GoGame>(room.rules).moves.empty());
        // The restarted game changes colours: the friend opens it. Past the most changes the
        // table is written whole again and its seal goes on from the new row.
        send(friendSeat, "place", 44);
        play(3, 33);
        // The join and every command wrote a change; the 65th was the whole table.
        QCOMPARE(child.count(QStringLiteral("SELECT count(*) FROM boardRoomChange")), qint64(commands + 1 - 65));
        child.restart();
        const BoardRoomStore::StoredRooms stored = BoardRoomStore::loadBoardRooms(child.store());
        QVERIFY(stored.setAside.isEmpty());
        QCOMPARE(stored.rooms.size(), 1);
        QCOMPARE(stored.rooms.first().toJson(), room.toJson());
    }

    void theChildsOwnTablePaysAcrossARestart()
    {
        ChildBoardFile child;
        JunqiRoom room = openComputerGomoku(child.store());
        for (int step = 0; step < 4; ++step) {
            room = BoardRoomStore::applyBoardCommand(child.store(), room.id, std::nullopt,
                                                     stoneAt(step, room.version, moveID("c", step)));
            room = BoardRoomStore::applyComputerTurn(
                child.store(), ComputerTurn{room.id, stoneAt(30 + step, room.version, moveID("k", step))});
        }
        child.restart();
        const BoardRoomStore::StoredRooms stored = BoardRoomStore::loadBoardRooms(child.store());
        QVERIFY(stored.setAside.isEmpty());
        QCOMPARE(stored.rooms.size(), 1);
        room = BoardRoomStore::applyBoardCommand(child.store(), room.id, std::nullopt, stoneAt(4, room.version, "win"));
        QVERIFY(room.hostWon());
        QCOMPARE(child.prizes(), 1);
        QCOMPARE(child.count(QStringLiteral("SELECT count(*) FROM walletQuarantine")), 0);
    }
};

KIVORA_REGISTER_TEST(BoardTableSealsTest)
#include "BoardTableSealsTest.moc"
