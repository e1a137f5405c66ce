// The family tables' records: their JSON as the parents' phones read and write it, and how a
// new table state folds into the child's one state record.
#include "KivoraCore/BoardTables/FamilyJunqiInput.h"
#include "KivoraCore/BoardTables/FamilyJunqiTables.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "tests/support/TestRegistry.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace kivora;

namespace {

// Qt Test cases that pin down how board table records are decoded, encoded and merged. Most build
// small states through one helper, then either send them through JSON and compare, or fold one
// state into a record and check what changed. All states share this one binding, so a merge sees
// the same pairing unless a case raises the generation itself. Each case makes its own rooms and
// records, so the cases need no order; the slots ending in _data supply the rows for the slots
// they are named after.
const JunqiBinding recordsBinding{QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid(), 3};

// Opponent and board stay at their defaults, so two states made with the same room differ only in
// the arguments passed. That lets a merge row vary one thing at a time against a record observed
// at 1000.
FamilyJunqiState recordedState(BoardGameKind kind, const QUuid &room, qint64 version, bool closed = false,
                       double observedAt = 1000, const std::optional<JunqiReceipt> &receipt = std::nullopt)
{
    FamilyJunqiState made;
    made.gameKind = kind;
    made.binding = recordsBinding;
    made.room = room;
    made.version = version;
    made.closed = closed;
    made.receipt = receipt;
    made.observedAt = Date(observedAt);
    return made;
}

// Lists the kinds in record order, the first table and then the others, so one comparison checks
// both which tables are held and where they stand.
QList<BoardGameKind::Case> recordKinds(const FamilyJunqiTables &tables)
{
    QList<BoardGameKind::Case> kinds{tables.first.kind().value()};
    for (const FamilyJunqiState &other : tables.others)
        kinds.append(other.kind().value());
    return kinds;
}

} // namespace

class FamilyJunqiRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void aStateWithoutKindIsJunqiAndABarePayloadHoldsOneTable()
    {
        // Starting from gomoku shows that junqi comes from the missing key and not from anything
        // else left in the payload.
        QJsonObject json = recordedState(BoardGameKind::gomoku, QUuid::createUuid(), 4).toJson();
        json.remove(QStringLiteral("gameKind"));
        const FamilyJunqiTables tables = FamilyJunqiTables::fromJson(json);
        QCOMPARE(tables.first.kind(), BoardGameKind(BoardGameKind::junqi));
        QVERIFY(tables.others.isEmpty());
        // A lone junqi table is written without either key, so it keeps the same bare shape it was
        // read from.
        QVERIFY(!tables.toJson().contains(QStringLiteral("otherTables")));
        QVERIFY(!tables.toJson().contains(QStringLiteral("gameKind")));
    }

    void theJsonKeepsTheFieldsAndTheUpperCaseIds()
    {
        // The optional parts are filled here, and the second table is closed at version 0, so the
        // round trip below covers more than default values.
        FamilyJunqiTables tables{recordedState(BoardGameKind::chess, QUuid::createUuid(), 2, false, 12.5,
                                       JunqiReceipt{QStringLiteral("m-1"), QStringLiteral("棋局已更新，请重新选择。")}),
                                 {recordedState(BoardGameKind::go, QUuid::createUuid(), 0, true)}};
        tables.first.opponent = QStringLiteral("_parent");
        tables.first.board = QStringLiteral("{\"kind\":\"chess\"}");
        const QJsonObject json = tables.toJson();
        // QUuid::toString gives lower-case hex digits, so the upper case has to be made when the
        // record is written.
        QCOMPARE(json.value("room").toString(), tables.first.room.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(json.value("observedAt").toDouble(), 12.5);
        QCOMPARE(json.value("otherTables").toArray().size(), 1);
        // Goes through serialized text and not just the JSON object, so the Chinese receipt text
        // and the fractional time must survive parsing as well.
        QCOMPARE(FamilyJunqiTables::fromJson(Json::parse(Json::serialize(json))), tables);

        const FamilyJunqiInput input{tables.first.room, QStringLiteral("_parent"),
                                     Command{.type = "move", .id = "m-2", .version = 2, .from = 1, .to = 2}};
        QCOMPARE(FamilyJunqiInput::fromJson(input.toJson()), input);
        // An input without a command leaves the key out instead of writing null, and the missing
        // key reads back as no command.
        const FamilyJunqiInput join{tables.first.room, QStringLiteral("_parent"), std::nullopt};
        QVERIFY(!join.toJson().contains(QStringLiteral("command")));
        QCOMPARE(FamilyJunqiInput::fromJson(join.toJson()), join);
    }

    // Each row breaks a valid junqi payload in one way: it either names a key to remove or gives a
    // key with a bad value. gameKind is not among the required keys, since its absence means
    // junqi.
    void malformedPayloadsFail_data()
    {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        for (const char *required : {"binding", "room", "version", "closed", "observedAt"})
            QTest::newRow(required) << QString::fromLatin1(required) << QString() << QJsonValue();
        // An unknown game in the main table fails the whole payload, whereas the same value inside
        // otherTables only sets that entry aside.
        QTest::newRow("unknown game") << QString() << "gameKind" << QJsonValue("checkers");
        QTest::newRow("closed as text") << QString() << "closed" << QJsonValue("no");
        QTest::newRow("others not an array") << QString() << "otherTables" << QJsonValue(QJsonObject());
    }

    void malformedPayloadsFail()
    {
        QFETCH(QString, removed);
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject json = recordedState(BoardGameKind::junqi, QUuid::createUuid(), 1).toJson();
        // Rows that replace a value name no key to remove, and removing a key the object lacks
        // changes nothing.
        json.remove(removed);
        if (!key.isEmpty())
            json.insert(key, value);
        QVERIFY_THROWS_EXCEPTION(DecodingError, FamilyJunqiTables::fromJson(json));
    }

    void anotherTableThatDoesNotDecodeIsSetAsideAndWrittenBack()
    {
        const FamilyJunqiState chess = recordedState(BoardGameKind::chess, QUuid::createUuid(), 2);
        QJsonObject json = recordedState(BoardGameKind::junqi, QUuid::createUuid(), 1).toJson();
        const QJsonObject broken{{"gameKind", "checkers"}};
        // The broken entry stands before the chess table, so decoding has to go on past it for
        // chess to be found.
        json.insert("otherTables", QJsonArray{broken, chess.toJson()});
        FamilyJunqiTables tables = FamilyJunqiTables::fromJson(json);
        QCOMPARE(tables.others, QList<FamilyJunqiState>{chess});
        QCOMPARE(tables.unreadable.size(), 1);
        QCOMPARE(tables.unreadable.first().json, QJsonValue(broken));
        QVERIFY(!tables.unreadable.first().reason.isEmpty());
        // A new table folds in beside it; the broken one is written back as it was.
        QVERIFY(tables.merge(recordedState(BoardGameKind::go, QUuid::createUuid(), 0)));
        QCOMPARE(recordKinds(tables), (QList<BoardGameKind::Case>{BoardGameKind::junqi, BoardGameKind::chess, BoardGameKind::go}));
        const QJsonArray written = tables.toJson().value("otherTables").toArray();
        // The junqi table is written at the top level, so the array holds chess, go and the broken
        // entry. Readable tables come first, which moves the broken one from the front to the end.
        QCOMPARE(written.size(), 3);
        QCOMPARE(written.last(), QJsonValue(broken));
        QCOMPARE(FamilyJunqiTables::fromJson(tables.toJson()), tables);
    }

    // The base input carries no command, so each failure comes from the one key removed.
    void anInputNeedsRoomAndPlayer()
    {
        const QJsonObject input = FamilyJunqiInput{QUuid::createUuid(), QStringLiteral("_p"), std::nullopt}.toJson();
        for (const QString &key : {QStringLiteral("room"), QStringLiteral("player")}) {
            QJsonObject broken = input;
            broken.remove(key);
            QVERIFY_THROWS_EXCEPTION(DecodingError, FamilyJunqiInput::fromJson(broken));
        }
    }

    void merge_data()
    {
        QTest::addColumn<QUuid>("recordedRoom");
        QTest::addColumn<FamilyJunqiState>("incoming");
        QTest::addColumn<bool>("changes");
        // The version expected in the first table after the merge, whether or not the incoming
        // state was taken.
        QTest::addColumn<qint64>("recordedVersion");
        const QUuid room = QUuid::createUuid();
        const QUuid other = QUuid::createUuid();
        // The record holds the open junqi table `room` at version 5, observed at 1000.
        const auto row = [&](const char *name, const FamilyJunqiState &incoming, bool changes, qint64 version) {
            QTest::newRow(name) << room << incoming << changes << version;
        };
        row("older version", recordedState(BoardGameKind::junqi, room, 4), false, 5);
        row("newer version", recordedState(BoardGameKind::junqi, room, 6), true, 6);
        // At an equal version, age decides: 1034.9 - 1000 = 34.9 s is too soon, while 1035 - 1000
        // = 35 s already counts, so the bound is inclusive.
        row("same state within 35 s", recordedState(BoardGameKind::junqi, room, 5, false, 1034.9), false, 5);
        row("same state after 35 s", recordedState(BoardGameKind::junqi, room, 5, false, 1035), true, 5);
        // Only 1 s has passed, but a differing receipt is enough to take the state at the same
        // version.
        row("new receipt", recordedState(BoardGameKind::junqi, room, 5, false, 1001, JunqiReceipt{"m", std::nullopt}), true, 5);
        // Closing needs a higher version; even a gap of 1000 s does not let it in at version 5.
        row("closed, same version", recordedState(BoardGameKind::junqi, room, 5, true, 2000), false, 5);
        row("closed, newer", recordedState(BoardGameKind::junqi, room, 6, true), true, 6);
        // Version 9 does not help here: closing one room must not touch the open table of another.
        row("closed, another room", recordedState(BoardGameKind::junqi, other, 9, true), false, 5);
        // Versions are compared only within a room, so a new open room at version 0 replaces
        // version 5.
        row("open, another room", recordedState(BoardGameKind::junqi, other, 0), true, 0);
        row("closed, kind not recorded", recordedState(BoardGameKind::go, other, 1, true), false, 5);
    }

    void merge()
    {
        QFETCH(QUuid, recordedRoom);
        QFETCH(FamilyJunqiState, incoming);
        QFETCH(bool, changes);
        QFETCH(qint64, recordedVersion);
        FamilyJunqiTables tables{recordedState(BoardGameKind::junqi, recordedRoom, 5), {}};
        const FamilyJunqiTables before = tables;
        QCOMPARE(tables.merge(incoming), changes);
        // A refused merge must leave the whole record as it was, not just the version checked
        // below.
        if (!changes)
            QCOMPARE(tables, before);
        QCOMPARE(tables.first.version, recordedVersion);
    }

    void aClosedTableIsNeverReopened()
    {
        const QUuid room = QUuid::createUuid();
        FamilyJunqiTables tables{recordedState(BoardGameKind::junqi, room, 5, true), {}};
        // Version 7 is newer than 5 and the room is the same, so only the recorded closing can be
        // what refuses it.
        QVERIFY(!tables.merge(recordedState(BoardGameKind::junqi, room, 7)));
        QVERIFY(tables.first.closed);
    }

    void theFirstTableIsTheFirstOpenOne()
    {
        FamilyJunqiTables tables{recordedState(BoardGameKind::junqi, QUuid::createUuid(), 1),
                                 {recordedState(BoardGameKind::chess, QUuid::createUuid(), 3, true)}};
        QVERIFY(tables.merge(recordedState(BoardGameKind::gomoku, QUuid::createUuid(), 0)));
        // The junqi table is still open, so it stays first and gomoku goes to the end, behind the
        // closed chess table.
        QCOMPARE(recordKinds(tables), (QList<BoardGameKind::Case>{BoardGameKind::junqi, BoardGameKind::chess, BoardGameKind::gomoku}));
        FamilyJunqiState closing = tables.first;
        closing.closed = true;
        // Version 1 becomes 2, because a closing at the recorded version would be refused.
        ++closing.version;
        QVERIFY(tables.merge(closing));
        // With junqi closed, gomoku is the only open table and moves to the front; the other two
        // keep their order.
        QCOMPARE(recordKinds(tables), (QList<BoardGameKind::Case>{BoardGameKind::gomoku, BoardGameKind::junqi, BoardGameKind::chess}));
    }

    void anotherBindingDropsTheOldTablesOnlyWhenOpen()
    {
        FamilyJunqiTables tables{recordedState(BoardGameKind::junqi, QUuid::createUuid(), 1),
                                 {recordedState(BoardGameKind::chess, QUuid::createUuid(), 3)}};
        FamilyJunqiState next = recordedState(BoardGameKind::go, QUuid::createUuid(), 0, true);
        // Generation 3 becomes 4, which alone makes this a different binding.
        ++next.binding.generation;
        const FamilyJunqiTables before = tables;
        QVERIFY(!tables.merge(next));
        QCOMPARE(tables, before);
        next.closed = false;
        // Under the same binding go would have joined the other kinds; under a new one it replaces
        // the entire record, chess included.
        QVERIFY(tables.merge(next));
        QCOMPARE(tables.first, next);
        QVERIFY(tables.others.isEmpty());
    }

    // The state is derived again after each change to the room: no board before the seat is taken,
    // a board while play is open, and none once the room is closed.
    void aStateOfARoomWithoutOpponentHasNoBoard()
    {
        JunqiRoom room = JunqiRoom::create(BoardGameKind::gomoku, JunqiMode::family, recordsBinding, std::nullopt, GoBoardSize::nineteen);
        QVERIFY(!FamilyJunqiState::of(room, recordsBinding).board);
        QVERIFY(FamilyJunqiState::of(room, recordsBinding).awaitsOpponent());
        room.seat(QStringLiteral("_parent"));
        QVERIFY(FamilyJunqiState::of(room, recordsBinding).board);
        room.closed = true;
        QVERIFY(!FamilyJunqiState::of(room, recordsBinding).board);
        QVERIFY(!FamilyJunqiState::of(room, recordsBinding).awaitsOpponent());
    }
};

// Q_OBJECT is used in a .cpp file here, so the .moc include below has to stay, or the class's
// meta-object code would be missing at link time.
KIVORA_REGISTER_TEST(FamilyJunqiRecordsTest)
#include "FamilyJunqiRecordsTest.moc"
