#include "KivoraCore/BoardGames/GoGame.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Household/HouseholdChild.h"
#include "KivoraCore/Training/BoardRoomStore.h"
#include "junqi-rules/GameError.h"
#include "tests/KivoraCore/Training/TrainingTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QJsonObject>

using namespace kivora;
using namespace kivora::testing;

namespace {

const JunqiBinding familyBinding{QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid(), 2};

} // namespace

class BoardRoomStoreTest : public QObject {
    Q_OBJECT

private slots:
    void familyTableOfEveryKindReadsBackWithItsBindingAndGame_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("rulesCase");
        QTest::newRow("junqi") << int(BoardGameKind::junqi) << "junqi";
        QTest::newRow("gomoku") << int(BoardGameKind::gomoku) << "gomoku";
        QTest::newRow("reversi") << int(BoardGameKind::reversi) << "reversi";
        QTest::newRow("jungle") << int(BoardGameKind::jungle) << "jungle";
        QTest::newRow("xiangqi") << int(BoardGameKind::xiangqi) << "chess";
        QTest::newRow("chess") << int(BoardGameKind::chess) << "chess";
        QTest::newRow("go") << int(BoardGameKind::go) << "go";
    }

    void familyTableOfEveryKindReadsBackWithItsBindingAndGame()
    {
        QFETCH(int, kind);
        QFETCH(QString, rulesCase);
        TrainingFile file;
        const JunqiRoom opened =
            BoardRoomStore::openFamilyBoardRoom(*file.open(), BoardGameKind::Case(kind), familyBinding, GoBoardSize::thirteen);
        // A new store object reads what the first one wrote.
        const QList<JunqiRoom> rooms = BoardRoomStore::boardRooms(*file.open());
        QCOMPARE(rooms.size(), 1);
        const JunqiRoom &room = rooms.first();
        QCOMPARE(room.id, opened.id);
        QCOMPARE(room.kind, BoardGameKind(BoardGameKind::Case(kind)));
        QCOMPARE(int(room.mode), int(JunqiMode::family));
        QVERIFY(room.binding == familyBinding);
        QCOMPARE(room.version, 0);
        QVERIFY(!room.closed);
        QVERIFY(!QUuid::fromString(room.invitation).isNull());
        QVERIFY(room.invitation != room.id.toString(QUuid::WithoutBraces).toUpper());
        QVERIFY(!room.stored.contains(QStringLiteral("opponent")));
        QCOMPARE(room.stored.value(QStringLiteral("rules")).toObject().keys(), QStringList{rulesCase});
        if (kind == BoardGameKind::go) {
            const QJsonObject game = room.stored.value("rules").toObject().value("go").toObject().value("_0").toObject();
            QCOMPARE(GoGame::fromJson(game).size, GoBoardSize::thirteen);
        }
    }

    void secondTableOfAKindIsRefusedAndTheFirstStays()
    {
        TrainingFile file;
        auto store = file.open();
        const JunqiRoom first = BoardRoomStore::openFamilyBoardRoom(*store, BoardGameKind::gomoku, familyBinding, GoBoardSize::nineteen);
        try {
            BoardRoomStore::openFamilyBoardRoom(*store, BoardGameKind::gomoku, familyBinding, GoBoardSize::nineteen);
            QFAIL("a second gomoku table was opened");
        } catch (const GameError &error) {
            QCOMPARE(QString::fromStdString(error.message()), QStringLiteral("五子棋棋桌已打开。"));
        }
        // Another kind still opens beside it.
        BoardRoomStore::openFamilyBoardRoom(*store, BoardGameKind::go, familyBinding, GoBoardSize::nine);
        const QList<JunqiRoom> rooms = BoardRoomStore::boardRooms(*store);
        QCOMPARE(rooms.size(), 2);
        QCOMPARE(rooms.first().id, first.id);
    }

    void tableWithoutBindingIsRefusedAndNothingIsStored()
    {
        TrainingFile file;
        auto store = file.open();
        try {
            BoardRoomStore::openFamilyBoardRoom(*store, BoardGameKind::junqi, std::nullopt, GoBoardSize::nineteen);
            QFAIL("a family table without binding was opened");
        } catch (const GameError &error) {
            QCOMPARE(QString::fromStdString(error.message()), QStringLiteral("请先在家长管理中配对这台电脑。"));
        }
        QVERIFY(BoardRoomStore::boardRooms(*store).isEmpty());
    }

    void olderLayoutTakesItsVersionFromTheJunqiTable()
    {
        TrainingFile file;
        auto store = file.open();
        const JunqiRoom room = BoardRoomStore::openFamilyBoardRoom(*store, BoardGameKind::junqi, familyBinding, GoBoardSize::nineteen);
        QJsonObject older = room.stored;
        QJsonObject table = older.value("rules").toObject().value("junqi").toObject().value("_0").toObject();
        table.insert(QStringLiteral("version"), 7);
        older.remove(QStringLiteral("rules"));
        older.insert(QStringLiteral("table"), table);
        older.insert(QStringLiteral("version"), 99);
        const JunqiRoom read = JunqiRoom::fromJson(older);
        QCOMPARE(read.kind, BoardGameKind(BoardGameKind::junqi));
        QCOMPARE(read.version, 7);
    }

    void oneUndecodableRowFailsTheWholeRead()
    {
        TrainingFile file;
        BoardRoomStore::openFamilyBoardRoom(*file.open(), BoardGameKind::reversi, familyBinding, GoBoardSize::nineteen);
        file.executeOutsideStore(QStringLiteral("INSERT INTO boardRoom (id,kind,data) VALUES ('X','go',?)"),
                                 {QByteArray(R"({"id":"00000000-0000-0000-0000-000000000001","invitation":"a",)"
                                             R"("mode":"tunnel","closed":false,"rules":{"go":{"_0":{}}},"version":0})")});
        QVERIFY_THROWS_EXCEPTION(DecodingError, BoardRoomStore::boardRooms(*file.open()));
    }

    void bindingOfAHouseholdChild_data()
    {
        QTest::addColumn<bool>("assigned");
        QTest::addColumn<bool>("handingOver");
        QTest::addColumn<bool>("binds");
        QTest::newRow("assigned") << true << false << true;
        QTest::newRow("no computer") << false << false << false;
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
        if (binding)
            QVERIFY(*binding == (JunqiBinding{family, child.id, *child.device, 4}));
    }
};

KIVORA_REGISTER_TEST(BoardRoomStoreTest)
#include "BoardRoomStoreTest.moc"
