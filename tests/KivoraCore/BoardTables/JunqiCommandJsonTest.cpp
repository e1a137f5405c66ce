// A board command as it comes from outside (a board page, a peer, the family cloud) read by
// JunqiCommandJson and played at a child's table: a hostile one is refused, at the reading or
// by the game, and the table and its stored room stay as they were.
#include "KivoraCore/BoardTables/JunqiCommandJson.h"
#include "KivoraCore/BoardTables/JunqiHost.h"
#include "KivoraCore/Training/BoardRoomStore.h"
#include "junqi-rules/GameError.h"
#include "tests/KivoraCore/Training/TrainingTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <map>
#include <memory>

using namespace kivora;
using namespace kivora::testing;

namespace {

/// A computer table of `kind` on a fresh training database, its child signed in.
struct CommandTable {
    TrainingFile file;
    std::shared_ptr<TrainingStore> store{file.open()};
    QUuid profile = QUuid::createUuid();
    std::unique_ptr<JunqiHost> host = std::make_unique<JunqiHost>(store, profile);
    JunqiTable &table;

    explicit CommandTable(BoardGameKind kind) : table(host->table(kind))
    {
        table.setSignedIn([this](const QUuid &child) { return child == profile; });
        host->openTable(JunqiMode::computer, kind, GoBoardSize::nineteen, ComputerDifficulty::low);
    }

    /// The table's room, board text and stored rooms, as a refusal must leave them.
    QString state() const
    {
        QStringList stored;
        for (const JunqiRoom &room : BoardRoomStore::boardRooms(*store))
            stored.append(room.id.toString() + u'@' + QString::number(room.version) + u':' + room.pageState(false));
        return QString::number(table.room()->version) + u'|' + table.board().value_or(QString()) + u'|'
               + stored.join(u';');
    }

    /// "decoding" for a command refused as it is read, the game's sentence for one it refuses,
    /// "played" for one the table applied.
    QString play(const QByteArray &text)
    {
        const QJsonValue json = QJsonDocument::fromJson("[" + text + "]").array().at(0);
        try {
            table.play(JunqiCommandJson::fromJson(json), table.room()->id);
        } catch (const JunqiRules::JsonDecodingError &) {
            return QStringLiteral("decoding");
        } catch (const GameError &refusal) {
            return QString::fromUtf8(refusal.what());
        } catch (const std::exception &error) {
            return QStringLiteral("other: ") + QString::fromUtf8(error.what());
        }
        return QStringLiteral("played");
    }
};

/// `text` with "V" standing for the room's version, "M" and "T" for a move the game allows,
/// "2^32+M" and "2^32+T" for its squares past 32 bits (which an int would wrap onto them).
QByteArray commandText(QByteArray text, qint64 version, int from, int to)
{
    const qint64 past32Bits = qint64(1) << 32;
    return text.replace("\"V\"", QByteArray::number(version))
        .replace("\"2^32+M\"", QByteArray::number(past32Bits + from))
        .replace("\"2^32+T\"", QByteArray::number(past32Bits + to))
        .replace("\"M\"", QByteArray::number(from))
        .replace("\"T\"", QByteArray::number(to));
}

/// The squares of a command the child may give now: the first move of a jungle game, or a
/// swap of two of the host's junqi pieces of one kind while the pieces are laid out.
std::pair<int, int> soundSquares(const JunqiTable &table)
{
    if (const auto *jungle = std::get_if<JungleGame>(&table.room()->rules)) {
        const JungleGame::Replay replay = jungle->replay();
        const auto &[from, targets] = *replay.legal.begin();
        return {from, targets.front()};
    }
    if (const auto *junqi = std::get_if<JunqiRules::Table>(&table.room()->rules)) {
        std::map<JunqiRules::Kind, int> seen;
        for (const auto &[square, piece] : junqi->game.board) {
            if (piece.side != Side::red)
                continue;
            if (const auto found = seen.find(piece.kind); found != seen.end())
                return {found->second, square};
            seen[piece.kind] = square;
        }
    }
    return {0, 0};
}

/// A command of the kind's game that the table applies, with the squares "M" and "T".
QByteArray soundCommand(BoardGameKind::Case kind)
{
    switch (kind) {
    case BoardGameKind::jungle:
        return R"({"type":"move","id":"a","version":"V","from":"M","to":"T"})";
    case BoardGameKind::junqi:
        return R"({"type":"swap","id":"a","version":"V","from":"M","to":"T"})";
    default:
        return R"({"type":"place","id":"a","version":"V","to":112})";
    }
}

} // namespace

Q_DECLARE_METATYPE(BoardGameKind::Case)

class JunqiCommandJsonTest : public QObject {
    Q_OBJECT

private slots:
    void aHostileCommandIsRefusedAndTheTableStaysAsItWas_data()
    {
        QTest::addColumn<BoardGameKind::Case>("kind");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QString>("refusal");
        const BoardGameKind::Case gomoku = BoardGameKind::gomoku;
        const BoardGameKind::Case jungle = BoardGameKind::jungle;
        const BoardGameKind::Case junqi = BoardGameKind::junqi;
        // Wrong types.
        QTest::newRow("type a number") << gomoku << QByteArray(R"({"type":7,"id":"a","version":"V","to":112})") << "decoding";
        QTest::newRow("point as text") << gomoku << QByteArray(R"({"type":"place","id":"a","version":"V","to":"112"})") << "decoding";
        QTest::newRow("point a Boolean") << gomoku << QByteArray(R"({"type":"place","id":"a","version":"V","to":true})") << "decoding";
        QTest::newRow("point an array") << gomoku << QByteArray(R"({"type":"place","id":"a","version":"V","to":[112]})") << "decoding";
        QTest::newRow("point an object") << gomoku << QByteArray(R"({"type":"place","id":"a","version":"V","to":{"n":112}})") << "decoding";
        QTest::newRow("version as text") << gomoku << QByteArray(R"({"type":"place","id":"a","version":"1","to":112})") << "decoding";
        QTest::newRow("id a number") << gomoku << QByteArray(R"({"type":"place","version":"V","to":112,"id":5})") << "decoding";
        QTest::newRow("random as text") << gomoku << QByteArray(R"({"type":"place","id":"a","version":"V","to":112,"random":"yes"})") << "decoding";
        QTest::newRow("an array, no object") << gomoku << QByteArray(R"(["place","V",112])") << "decoding";
        QTest::newRow("a bare text") << gomoku << QByteArray(R"("place")") << "decoding";
        // Numbers past what a board holds.
        QTest::newRow("point 1e300") << gomoku << QByteArray(R"({"type":"place","id":"a","version":"V","to":1e300})") << "decoding";
        QTest::newRow("point 2^63") << gomoku << QByteArray(R"({"type":"place","id":"a","version":"V","to":9223372036854775808})") << "decoding";
        QTest::newRow("point a fraction") << gomoku << QByteArray(R"({"type":"place","id":"a","version":"V","to":112.5})") << "decoding";
        QTest::newRow("point the lowest integer") << gomoku << QByteArray(R"({"type":"place","id":"a","version":"V","to":-9223372036854775808})") << QStringLiteral("请选择棋盘上的交叉点。");
        QTest::newRow("point 2^32 + 112") << gomoku << QByteArray(R"({"type":"place","id":"a","version":"V","to":4294967408})") << QStringLiteral("请选择棋盘上的交叉点。");
        QTest::newRow("version 1e20") << gomoku << QByteArray(R"({"type":"place","id":"a","version":1e20,"to":112})") << "decoding";
        QTest::newRow("version 2^62") << gomoku << QByteArray(R"({"type":"place","id":"a","version":4611686018427387904,"to":112})") << QStringLiteral("棋局已更新，请重新选择。");
        QTest::newRow("move from 2^32 + a square") << jungle << QByteArray(R"({"type":"move","id":"a","version":"V","from":"2^32+M","to":"T"})") << QStringLiteral("请选择己方棋子和它能到达的格子。");
        QTest::newRow("move to 2^32 + a square") << jungle << QByteArray(R"({"type":"move","id":"a","version":"V","from":"M","to":"2^32+T"})") << QStringLiteral("请选择己方棋子和它能到达的格子。");
        QTest::newRow("swap from 2^32 + a square") << junqi << QByteArray(R"({"type":"swap","id":"a","version":"V","from":"2^32+M","to":"T"})") << QStringLiteral("无效的位置");
        QTest::newRow("swap to 2^32 + a square") << junqi << QByteArray(R"({"type":"swap","id":"a","version":"V","from":"M","to":"2^32+T"})") << QStringLiteral("无效的位置");
        // Missing members.
        QTest::newRow("no type") << gomoku << QByteArray(R"({"id":"a","version":"V","to":112})") << "decoding";
        QTest::newRow("type null") << gomoku << QByteArray(R"({"type":null,"id":"a","version":"V","to":112})") << "decoding";
        QTest::newRow("no point") << gomoku << QByteArray(R"({"type":"place","id":"a","version":"V"})") << QStringLiteral("请选择棋盘上的交叉点。");
        QTest::newRow("no version") << gomoku << QByteArray(R"({"type":"place","id":"a","to":112})") << QStringLiteral("棋局已更新，请重新选择。");
        QTest::newRow("an empty object") << gomoku << QByteArray(R"({})") << "decoding";
        QTest::newRow("no target square") << jungle << QByteArray(R"({"type":"move","id":"a","version":"V","from":"M"})") << QStringLiteral("请选择己方棋子和它能到达的格子。");
        // Members the command does not have.
        QTest::newRow("an unknown command with extra members")
            << gomoku << QByteArray(R"({"type":"teleport","id":"a","version":"V","to":112,"seat":"guest","stones":[1,2]})") << QStringLiteral("未知的棋局操作。");
        QTest::newRow("an extra member nested too deep")
            << gomoku
            << QByteArray(R"({"type":"place","version":"V","to":112,"extra":)") + QByteArray(300, '[') + QByteArray(300, ']') + "}"
            << "decoding";
    }

    void aHostileCommandIsRefusedAndTheTableStaysAsItWas()
    {
        QFETCH(BoardGameKind::Case, kind);
        QFETCH(QByteArray, command);
        QFETCH(QString, refusal);
        CommandTable home(kind);
        QVERIFY(home.table.room());
        const QString before = home.state();
        const qint64 version = home.table.room()->version;
        const auto [from, to] = soundSquares(home.table);

        QCOMPARE(home.play(commandText(command, version, from, to)), refusal);
        QCOMPARE(home.state(), before);
        // The same table still plays a sound command.
        QCOMPARE(home.play(commandText(soundCommand(kind), version, from, to)), QStringLiteral("played"));
        QVERIFY(home.table.room()->version > version);
    }

    void membersTheCommandDoesNotHaveAreLeftUnread()
    {
        const QJsonValue bare = QJsonDocument::fromJson(R"({"type":"place","version":3,"to":112,"id":"a"})").object();
        const QJsonValue extra =
            QJsonDocument::fromJson(R"({"type":"place","version":3,"to":112,"id":"a","seat":"guest","n":1e300,"x":null})")
                .object();
        QCOMPARE(JunqiCommandJson::fromJson(extra), JunqiCommandJson::fromJson(bare));
        QCOMPARE(JunqiCommandJson::fromJson(bare).to, std::optional<int64_t>(112));
    }
};

KIVORA_REGISTER_TEST(JunqiCommandJsonTest)
#include "JunqiCommandJsonTest.moc"
