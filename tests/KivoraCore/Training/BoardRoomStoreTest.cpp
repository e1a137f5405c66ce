/*
 * Runs BoardRoomStore against a database file made fresh for each test, covering the life of a
 * board table: opening, changing, closing, setting aside a damaged row, and archiving games. Tests
 * act through the store's static functions, then read the tables back and compare their JSON, so
 * they check what was stored and not only what was returned. Refusals are compared by their
 * sentence, which gameErrorOf extracts. Where a test needs rows the store would not write by
 * itself, it runs SQL inside a store transaction or from outside the store. The last test needs no
 * database and checks how a household child yields a binding.
 */
#include "KivoraCore/BoardGames/GoGame.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Household/HouseholdChild.h"
#include "KivoraCore/Training/BoardRoomStore.h"
#include "junqi-rules/JunqiTable.h"
#include "junqi-rules/GameError.h"
#include "tests/KivoraCore/Training/TrainingTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QJsonObject>

using namespace kivora;
using namespace kivora::testing;

namespace {

// The ids are random for each run but stay fixed within it, so a table read back can be compared
// with this same value. The fourth member is the generation, as the last test of the class shows.
const JunqiBinding familyBinding{QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid(), 2};

// Turns a refusal into text: the message of a GameError, or an empty string when the action went
// through. Comparing with QString() therefore asserts success. Other exception types are not
// caught here and fail the test.
QString gameErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const GameError &error) {
        return QString::fromStdString(error.message());
    }
    return {};
}

// Passes no difficulty because a family table that has one is refused. The go size is handed over
// for every kind, though only go tests look at it.
JunqiRoom openFamilyTable(TrainingStore &store, BoardGameKind kind, GoBoardSize goSize = GoBoardSize::nineteen)
{
    return BoardRoomStore::openBoardRoom(store, kind, JunqiMode::family, familyBinding, std::nullopt, goSize);
}

// The table name is joined into the SQL because a statement parameter can stand for a value but
// not for a table. Pass only names written in the tests.
qint64 countRows(TrainingStore &store, const QString &table)
{
    return store.read([&](Database &database) {
        return database.fetchScalar<qint64>(QStringLiteral("SELECT count(*) FROM ") + table);
    });
}

/// A gomoku archive record named by its number.
JunqiArchive numberedArchive(int number, BoardGameKind kind = BoardGameKind::gomoku)
{
    // The same number and kind give an equal record, so a test can rebuild the expected value
    // instead of keeping it. Number 7 gives the id "game-7" and the label "label 7". The kind is
    // not part of the id, so records of different kinds need different numbers too.
    return {QStringLiteral("game-%1").arg(number), QStringLiteral("label %1").arg(number), QStringLiteral("{}"), kind};
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot with the same name without that ending. Rename the two together, or the test loses its
// rows.
class BoardRoomStoreTest : public QObject {
    Q_OBJECT

private slots:
    void familyTableOfEveryKindReadsBackWithItsBindingAndGame_data()
    {
        // The kind travels as an int and is cast back in the test. The column type must match the
        // type named in QFETCH.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("rulesCase");
        QTest::newRow("junqi") << int(BoardGameKind::junqi) << "junqi";
        QTest::newRow("gomoku") << int(BoardGameKind::gomoku) << "gomoku";
        QTest::newRow("reversi") << int(BoardGameKind::reversi) << "reversi";
        QTest::newRow("jungle") << int(BoardGameKind::jungle) << "jungle";
        // Xiangqi and chess share the rules key "chess", so the key alone cannot tell them apart.
        // That is why the test also checks room.kind().
        QTest::newRow("xiangqi") << int(BoardGameKind::xiangqi) << "chess";
        QTest::newRow("chess") << int(BoardGameKind::chess) << "chess";
        QTest::newRow("go") << int(BoardGameKind::go) << "go";
    }

    void familyTableOfEveryKindReadsBackWithItsBindingAndGame()
    {
        QFETCH(int, kind);
        QFETCH(QString, rulesCase);
        TrainingFile file;
        // The store is a temporary that is gone at the end of this statement, so the next open
        // cannot answer from its memory. Thirteen differs from the helper's default of nineteen,
        // so a size that was dropped on the way would show.
        const JunqiRoom opened = openFamilyTable(*file.open(), BoardGameKind::Case(kind), GoBoardSize::thirteen);
        // A new store object reads what the first one wrote.
        const QList<JunqiRoom> rooms = BoardRoomStore::boardRooms(*file.open());
        QCOMPARE(rooms.size(), 1);
        const JunqiRoom &room = rooms.first();
        // Equal JSON proves only that writing and reading agree. The checks after it pin the
        // values themselves, in case both sides are wrong in the same way.
        QCOMPARE(room.toJson(), opened.toJson());
        QCOMPARE(room.kind(), BoardGameKind(BoardGameKind::Case(kind)));
        QCOMPARE(int(room.mode), int(JunqiMode::family));
        QVERIFY(room.binding == familyBinding);
        QCOMPARE(room.version, 0);
        QVERIFY(!room.closed);
        QVERIFY(!room.hasOpponent());
        // QUuid::fromString gives a null id for malformed text, so this checks that the invitation
        // is a well-formed id. The next check spells the room's id as the rows do, to show that
        // the invitation is a value of its own.
        QVERIFY(!QUuid::fromString(room.invitation).isNull());
        QVERIFY(room.invitation != room.id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(room.toJson().toObject().value(QStringLiteral("rules")).toObject().keys(), QStringList{rulesCase});
        if (kind == BoardGameKind::go)
            QCOMPARE(std::get<GoGame>(room.rules).size, GoBoardSize::thirteen);
        // get_if gives null when the rules hold another game, so this check applies only to tables
        // that hold a GomokuGame.
        if (const auto *gomoku = std::get_if<GomokuGame>(&room.rules))
            QVERIFY(!gomoku->guestIsBlack);
    }

    void secondTableOfAKindIsRefusedUntilTheFirstCloses()
    {
        TrainingFile file;
        auto store = file.open();
        const JunqiRoom first = openFamilyTable(*store, BoardGameKind::gomoku);
        QCOMPARE(gameErrorOf([&] { openFamilyTable(*store, BoardGameKind::gomoku); }),
                 QStringLiteral("五子棋棋桌已打开。"));
        // The empty string asserts success: the limit of one open table counts per kind, so junqi
        // opens beside gomoku and only its second table is refused.
        QCOMPARE(gameErrorOf([&] { openFamilyTable(*store, BoardGameKind::junqi); }), QString());
        QCOMPARE(gameErrorOf([&] { openFamilyTable(*store, BoardGameKind::junqi); }),
                 QStringLiteral("纸上军棋棋桌已打开。"));
        QList<JunqiRoom> rooms = BoardRoomStore::boardRooms(*store);
        QCOMPARE(rooms.size(), 2);
        // Tables are listed in the order they were opened, so gomoku comes before junqi.
        QCOMPARE(rooms.first().toJson(), first.toJson());

        BoardRoomStore::closeBoardRoom(*store, first.id);
        const JunqiRoom second = openFamilyTable(*store, BoardGameKind::gomoku);
        QVERIFY(second.id != first.id);
        QVERIFY(second.invitation != first.invitation);
    }

    void openingChecksBindingAndDifficulty_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("bound");
        QTest::addColumn<int>("difficulty");
        QTest::addColumn<QString>("error");
        // A difficulty of -1 stands for none and becomes nullopt in the test. The binding is
        // checked for family tables only; the computer and browser rows also have none, yet their
        // refusal is about the difficulty.
        QTest::newRow("family without binding") << int(JunqiMode::family) << false
                                                << -1 << "请先在家长管理中配对这台电脑。";
        QTest::newRow("computer without difficulty") << int(JunqiMode::computer) << false
                                                     << -1 << "请选择电脑难度。";
        QTest::newRow("browser with difficulty") << int(JunqiMode::browser) << false
                                                 << int(ComputerDifficulty::low) << "请选择电脑难度。";
        // Bound on purpose: with the binding in place, the difficulty is the only thing left to
        // refuse. A difficulty is required for computer tables and refused for the other two
        // modes, with the same sentence.
        QTest::newRow("family with difficulty") << int(JunqiMode::family) << true
                                                << int(ComputerDifficulty::high) << "请选择电脑难度。";
    }

    void openingChecksBindingAndDifficulty()
    {
        QFETCH(int, mode);
        QFETCH(bool, bound);
        QFETCH(int, difficulty);
        QFETCH(QString, error);
        TrainingFile file;
        auto store = file.open();
        const auto binding = bound ? std::optional(familyBinding) : std::nullopt;
        QCOMPARE(gameErrorOf([&] {
                     BoardRoomStore::openBoardRoom(*store, BoardGameKind::reversi, JunqiMode(mode), binding,
                                                   difficulty < 0 ? std::nullopt : std::optional(ComputerDifficulty(difficulty)),
                                                   GoBoardSize::nineteen);
                 }),
                 error);
        // A refused opening must leave no row behind, or that kind would count as open.
        QVERIFY(BoardRoomStore::boardRooms(*store).isEmpty());
    }

    void computerTakesTheGuestSeatAtOnce()
    {
        TrainingFile file;
        auto store = file.open();
        const JunqiRoom gomoku = BoardRoomStore::openBoardRoom(*store, BoardGameKind::gomoku, JunqiMode::computer,
                                                               std::nullopt, ComputerDifficulty::low, GoBoardSize::nine);
        QCOMPARE(gomoku.opponent, std::optional(QStringLiteral("computer")));
        // Seating the opponent raises the version by one, so a gomoku table against the computer
        // starts at 1 where a family table starts at 0. Junqi, checked below, is at 3 by the time
        // its blue side is seated and ready.
        QCOMPARE(gomoku.version, 1);
        const JunqiRoom junqi = BoardRoomStore::openBoardRoom(*store, BoardGameKind::junqi, JunqiMode::computer,
                                                              std::nullopt, ComputerDifficulty::high, GoBoardSize::nine);
        QCOMPARE(junqi.opponent, std::optional(QStringLiteral("computer")));
        QCOMPARE(junqi.version, 3);
        const auto &table = std::get<JunqiRules::Table>(junqi.rules);
        QVERIFY(table.seats.contains(Side::blue));
        QVERIFY(table.game.ready.at("blue"));
        // Both are stored as opened.
        const QList<JunqiRoom> rooms = BoardRoomStore::boardRooms(*store);
        QCOMPARE(rooms.size(), 2);
        QCOMPARE(rooms.at(1).toJson(), junqi.toJson());
        QCOMPARE(rooms.at(1).difficulty, std::optional(ComputerDifficulty::high));
    }

    void failingChangeLeavesTheTableAsItWas()
    {
        TrainingFile file;
        auto store = file.open();
        const JunqiRoom room = openFamilyTable(*store, BoardGameKind::chess);
        // The engine refuses a move before the guest's turn, after the seat and a request row.
        const QString refusal = gameErrorOf([&] {
            // The callback gets the room and the database of one transaction. The seat and the
            // inserted row both succeed before the refused move throws, so there is something of
            // each kind to undo.
            BoardRoomStore::updateBoardRoom(*store, room.id, [](JunqiRoom &changed, Database &database) {
                changed.seat(QStringLiteral("parent"));
                database.execute(QStringLiteral("INSERT INTO junqiRequest VALUES ('a','blue','r1')"));
                changed.apply(true, Command{.type = "move", .from = 0, .to = 1});
            });
        });
        // Only the presence of a refusal is checked, because the wording belongs to the rules
        // engine.
        QVERIFY(!refusal.isEmpty());
        QCOMPARE(BoardRoomStore::boardRooms(*store).first().toJson(), room.toJson());
        QCOMPARE(countRows(*store, QStringLiteral("junqiRequest")), 0);

        // The same seating without the failing move is kept. Version 1 shows that it started from
        // the stored 0 and not from the room the failed callback had changed.
        const JunqiRoom seated = BoardRoomStore::updateBoardRoom(
            *store, room.id, [](JunqiRoom &changed, Database &) { changed.seat(QStringLiteral("parent")); });
        QCOMPARE(seated.version, 1);
        QCOMPARE(BoardRoomStore::boardRooms(*store).first().toJson(), seated.toJson());
    }

    void closingRemovesTheTableAndKeepsOnlyFamilyWithdrawals_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("family") << int(JunqiMode::family);
        QTest::newRow("browser") << int(JunqiMode::browser);
    }

    void closingRemovesTheTableAndKeepsOnlyFamilyWithdrawals()
    {
        QFETCH(int, mode);
        TrainingFile file;
        auto store = file.open();
        // The binding is passed in both modes, so the mode is the only difference between the two
        // rows of data.
        const JunqiRoom room = BoardRoomStore::openBoardRoom(*store, BoardGameKind::go, JunqiMode(mode), familyBinding,
                                                             std::nullopt, GoBoardSize::nine);
        const JunqiRoom other = openFamilyTable(*store, BoardGameKind::jungle);
        store->write([&](Database &database) {
            const QString id = room.id.toString(QUuid::WithoutBraces).toUpper();
            const QString otherID = other.id.toString(QUuid::WithoutBraces).toUpper();
            // Two requests belong to the table about to close and one to the other table. Closing
            // must delete by room, which leaves 3 - 2 = 1.
            database.execute(QStringLiteral("INSERT INTO junqiRequest VALUES (?,'red','r1'),(?,'blue','r1'),(?,'red','r1')"),
                             {id, id, otherID});
        });

        const JunqiRoom closed = BoardRoomStore::closeBoardRoom(*store, room.id);
        QVERIFY(closed.closed);
        QCOMPARE(closed.version, room.version + 1);
        const QList<JunqiRoom> rooms = BoardRoomStore::boardRooms(*store);
        QCOMPARE(rooms.size(), 1);
        QCOMPARE(rooms.first().id, other.id);
        QCOMPARE(countRows(*store, QStringLiteral("junqiRequest")), 1);

        const QList<JunqiRoom> withdrawals = BoardRoomStore::boardWithdrawals(*store);
        // A closed family table stays listed as a withdrawal until it is removed by its id. A
        // closed browser table leaves none, and the early return keeps first() from being called
        // on an empty list.
        QCOMPARE(withdrawals.size(), JunqiMode(mode) == JunqiMode::family ? 1 : 0);
        if (withdrawals.isEmpty())
            return;
        QCOMPARE(withdrawals.first().toJson(), closed.toJson());
        BoardRoomStore::removeBoardWithdrawal(*store, room.id);
        QVERIFY(BoardRoomStore::boardWithdrawals(*store).isEmpty());
    }

    void updatingOrClosingAnAbsentTableFails()
    {
        TrainingFile file;
        auto store = file.open();
        const JunqiRoom room = openFamilyTable(*store, BoardGameKind::xiangqi);
        BoardRoomStore::closeBoardRoom(*store, room.id);
        QCOMPARE(gameErrorOf([&] { BoardRoomStore::closeBoardRoom(*store, room.id); }), QStringLiteral("这张棋桌已关闭。"));
        // An id that never existed gets the same sentence as a closed table. The callback does
        // nothing, so the failure can come only from looking up the room.
        QCOMPARE(gameErrorOf([&] {
                     BoardRoomStore::updateBoardRoom(*store, QUuid::createUuid(), [](JunqiRoom &, Database &) {});
                 }),
                 QStringLiteral("这张棋桌已关闭。"));
    }

    void damagedRowIsSetAsideAndLosesNoOtherTable()
    {
        TrainingFile file;
        const JunqiRoom good = openFamilyTable(*file.open(), BoardGameKind::reversi);
        const QString damagedID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        // The text is well-formed JSON, so what has to fail is turning it into a room, not parsing
        // it.
        const QByteArray damaged = QStringLiteral("{\"id\":\"%1\",\"invitation\":\"a\",\"mode\":\"tunnel\","
                                                  "\"closed\":false,\"rules\":{\"go\":{\"_0\":{}}},\"version\":0}")
                                       .arg(damagedID)
                                       .toUtf8();
        file.executeOutsideStore(QStringLiteral("INSERT INTO boardRoom (id,kind,data) VALUES (?,'go',?)"),
                                 {damagedID, damaged});
        auto store = file.open();
        // The damaged row is kept aside as it was stored, and only it leaves the tables.
        const BoardRoomStore::StoredRooms stored = BoardRoomStore::loadBoardRooms(*store);
        QCOMPARE(stored.rooms.size(), 1);
        QCOMPARE(stored.rooms.first().id, good.id);
        QVERIFY(stored.setAside == QList<BoardGameKind>{BoardGameKind::go});
        QCOMPARE(countRows(*store, QStringLiteral("boardRoom")), 1);
        QCOMPARE(store->read([&](Database &database) {
                     // The quarantine id is "boardRoom:" followed by the row's id, and the bytes
                     // are compared exactly, since the original must survive unaltered.
                     return database.fetchScalar<QByteArray>(QStringLiteral("SELECT original FROM walletQuarantine WHERE id=?"),
                                                             {QStringLiteral("boardRoom:") + damagedID});
                 }),
                 damaged);
        QCOMPARE(gameErrorOf([&] { BoardRoomStore::closeBoardRoom(*store, QUuid(damagedID)); }),
                 QStringLiteral("这张棋桌已关闭。"));
        // The good table is still there and changes as before.
        const JunqiRoom seated = BoardRoomStore::updateBoardRoom(
            *store, good.id, [](JunqiRoom &room, Database &) { room.seat(QStringLiteral("parent")); });
        QCOMPARE(seated.version, 1);
        BoardRoomStore::closeBoardRoom(*store, good.id);
        QCOMPARE(countRows(*store, QStringLiteral("boardRoom")), 0);
    }

    void archiveListsTheNewestHundredOfTheKindAsked()
    {
        TrainingFile file;
        auto store = file.open();
        store->write([](Database &database) {
            for (int number = 0; number < 150; ++number) {
                BoardRoomStore::saveBoardArchive(numberedArchive(number), database);
                // Go records are saved at 0, 50 and 100, under the numbers 1000, 1050 and 1100, in
                // between the gomoku ones. If the limit of 100 were applied before the kind was
                // chosen, gomoku would return 99 records and go only 1.
                if (number % 50 == 0)
                    BoardRoomStore::saveBoardArchive(numberedArchive(1000 + number, BoardGameKind::go), database);
            }
        });
        const QList<JunqiArchive> gomoku = BoardRoomStore::boardArchives(*store, BoardGameKind::gomoku);
        QCOMPARE(gomoku.size(), 100);
        // Newest means saved last: 149 down to 50 makes 100 records. Ordering by id text would put
        // "game-99" ahead of "game-149".
        QCOMPARE(gomoku.first(), numberedArchive(149));
        QCOMPARE(gomoku.last(), numberedArchive(50));
        QCOMPARE(BoardRoomStore::boardArchives(*store, BoardGameKind::go).size(), 3);
        QVERIFY(BoardRoomStore::boardArchives(*store, BoardGameKind::chess).isEmpty());
    }

    void archivingAnIdTwiceFailsTheWholeTransaction()
    {
        TrainingFile file;
        auto store = file.open();
        store->write([](Database &database) { BoardRoomStore::saveBoardArchive(numberedArchive(1), database); });
        // The new record goes in first and the duplicate second, so the failure has an earlier
        // write to undo. Any std::exception will do here, as the test does not fix the error's
        // type.
        QVERIFY_THROWS_EXCEPTION(std::exception, store->write([](Database &database) {
            BoardRoomStore::saveBoardArchive(numberedArchive(2), database);
            BoardRoomStore::saveBoardArchive(numberedArchive(1), database);
        }));
        QCOMPARE(BoardRoomStore::boardArchives(*store, BoardGameKind::gomoku), QList{numberedArchive(1)});
    }

    void bindingOfAHouseholdChild_data()
    {
        QTest::addColumn<bool>("assigned");
        QTest::addColumn<bool>("handingOver");
        QTest::addColumn<bool>("binds");
        QTest::newRow("assigned") << true << false << true;
        QTest::newRow("no computer") << false << false << false;
        // The child still has a device, but a destination is set as well, and that alone withholds
        // the binding.
        QTest::newRow("hand-over pending") << true << true << false;
    }

    void bindingOfAHouseholdChild()
    {
        QFETCH(bool, assigned);
        QFETCH(bool, handingOver);
        QFETCH(bool, binds);
        HouseholdChild child;
        child.id = QUuid::createUuid();
        child.generation = 4;
        if (assigned)
            child.device = QUuid::createUuid();
        if (handingOver)
            child.destination = QUuid::createUuid();
        const QUuid family = QUuid::createUuid();
        const std::optional<JunqiBinding> binding = JunqiBinding::of(family, child);
        QCOMPARE(binding.has_value(), binds);
        // Reading child.device is sound here because the check above has already ended the test if
        // a child without a device got a binding. The generation of 4 must arrive unchanged as the
        // fourth member.
        if (binding)
            QVERIFY(*binding == (JunqiBinding{family, child.id, *child.device, 4}));
    }
};

// The .moc include that follows is needed because a Q_OBJECT class defined in a .cpp file has its
// generated code compiled in that same file.
KIVORA_REGISTER_TEST(BoardRoomStoreTest)
#include "BoardRoomStoreTest.moc"
