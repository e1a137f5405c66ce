#include "BoardGameTestSupport.h"
#include "tests/support/TestRegistry.h"

#include "junqi-rules/JunqiTable.h"

using namespace kivora;
using namespace kivora::JunqiRules;
using namespace kivora::test;

namespace {

std::vector<int> junqiDestinationsAlone(Kind kind, int position)
{
    Board board;
    board[position] = Piece{Side::blue, kind};
    return Rules::destinations(board, position);
}

// A table with both seats taken and play started, `first` moving first.
Table startedTable(Side first)
{
    Table table;
    table.game = Game(first);
    table.seats = {Side::red, Side::blue};
    table.apply(Side::red, boardCommand("ready"));
    table.apply(Side::blue, boardCommand("ready"));
    return table;
}

QString junqiErrorOf(Table &table, Side side, const Command &command)
{
    const Table before = table;
    const QString message = gameErrorOf([&] { table.apply(side, command); });
    if (!message.isEmpty() && !(table == before))
        return QStringLiteral("changed by a refused command");
    return message;
}

} // namespace

class JunqiTest : public QObject {
    Q_OBJECT

private slots:
    void commandJson_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("ready") << R"({"type":"ready"})" << true << R"({"type":"ready"})";
        QTest::newRow("null and extra keys") << R"({"type":"answer","accept":null,"extra":1})" << true << R"({"type":"answer"})";
        QTest::newRow("text for from") << R"({"type":"move","from":"31","to":26})" << false << "";
        QTest::newRow("fraction for version") << R"({"type":"move","version":7.5})" << false << "";
        QTest::newRow("number for accept") << R"({"type":"answer","accept":1})" << false << "";
        QTest::newRow("no type") << R"({"from":1})" << false << "";
        QTest::newRow("all operands") << R"({"type":"move","id":"a","version":7,"from":31,"to":26,"random":true,"accept":false,"promotion":"queen"})"
                                      << true << R"({"accept":false,"from":31,"id":"a","promotion":"queen","random":true,"to":26,"type":"move","version":7})";
        QTest::newRow("not json") << "{type" << false << "";
    }

    void commandJson()
    {
        QFETCH(QString, text);
        QFETCH(bool, decodes);
        QFETCH(QString, encoded);
        try {
            const Command command = Command::fromJsonText(text.toStdString());
            QVERIFY(decodes);
            QCOMPARE(QString::fromStdString(jsonText(command.toJson())), encoded);
        } catch (const JsonDecodingError &) {
            QVERIFY(!decodes);
        }
    }

    void jsonTextSortsKeys()
    {
        QCOMPARE(QString::fromStdString(jsonText(JsonValue::Object{{"b", 1}, {"a", true}})), QStringLiteral(R"({"a":true,"b":1})"));
        QCOMPARE(QString::fromStdString(JsonValue("红方 \"x\"\n").text()), QStringLiteral("\"红方 \\\"x\\\"\\n\""));
    }

    void boardGraph()
    {
        QCOMPARE(Rules::edges().size(), size_t(133));
        QCOMPARE(Rules::railways().size(), size_t(35));
        const auto &edges = Rules::edges();
        QVERIFY(std::find(edges.begin(), edges.end(), std::pair(26, 31)) == edges.end());
        QVERIFY(std::find(edges.begin(), edges.end(), std::pair(27, 32)) != edges.end());
        QVERIFY(std::find(edges.begin(), edges.end(), std::pair(5, 11)) != edges.end());
        QCOMPARE(positionLabel(0), std::string("A1"));
        QCOMPARE(positionLabel(59), std::string("E12"));
    }

    void layouts()
    {
        const Board blue = Rules::layout(Side::blue, false);
        QCOMPARE(blue.at(1).kind, Kind::flag);
        for (const int mine : {0, 2, 3})
            QCOMPARE(blue.at(mine).kind, Kind::mine);
        const Board red = Rules::layout(Side::red, false);
        QCOMPARE(red.at(58).kind, Kind::flag);
        QCOMPARE(red.at(56).kind, Kind::mine);
        for (int round = 0; round < 50; ++round)
            QVERIFY(Rules::isValidLayout(Rules::layout(round % 2 ? Side::red : Side::blue, true), round % 2 ? Side::red : Side::blue));
        auto broken = [&](auto change) {
            Board board = blue;
            change(board);
            return !Rules::isValidLayout(board, Side::blue);
        };
        QVERIFY(broken([](Board &b) { std::swap(b[0], b[10]); }));          // mine on own index 10
        QVERIFY(broken([](Board &b) { std::swap(b[4], b[25]); }));          // bomb on the front row
        QVERIFY(broken([](Board &b) { std::swap(b[1], b[6]); }));           // flag out of headquarters
        QVERIFY(broken([](Board &b) { b[11] = b[29]; b.erase(29); }));      // piece on a camp
        QVERIFY(broken([](Board &b) { b[30] = b[29]; b.erase(29); }));      // piece in the other half
        QVERIFY(broken([](Board &b) { b.erase(29); }));                      // one piece too few
        QVERIFY(!Rules::isValidLayout(Board{}, Side::blue));
    }

    void destinations_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("position");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("platoon on the railway") << int(Kind::platoon) << 25
            << QList<int>{5, 10, 15, 20, 21, 26, 27, 28, 29, 30, 35, 40, 45, 50};
        QTest::newRow("engineer turns everywhere") << int(Kind::engineer) << 5
            << QList<int>{0, 6, 7, 8, 9, 10, 11, 14, 15, 19, 20, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 39, 40,
                          44, 45, 49, 50, 51, 52, 53, 54};
        QTest::newRow("headquarters never moves") << int(Kind::marshal) << 58 << QList<int>{};
        QTest::newRow("mine never moves") << int(Kind::mine) << 7 << QList<int>{};
    }

    void destinations()
    {
        QFETCH(int, kind);
        QFETCH(int, position);
        QFETCH(QList<int>, expected);
        QCOMPARE(junqiDestinationsAlone(Kind(kind), position), std::vector<int>(expected.begin(), expected.end()));
    }

    void campsShelter()
    {
        Board board;
        board[16] = Piece{Side::blue, Kind::marshal};
        board[11] = Piece{Side::red, Kind::platoon};
        const std::vector<int> targets = Rules::destinations(board, 16);
        QVERIFY(std::find(targets.begin(), targets.end(), 11) == targets.end());
        board.erase(11);
        board[5] = Piece{Side::blue, Kind::company};
        const std::vector<int> fromFive = Rules::destinations(board, 5);
        QVERIFY(std::find(fromFive.begin(), fromFive.end(), 11) != fromFive.end());
    }

    void combat_data()
    {
        QTest::addColumn<int>("attacker");
        QTest::addColumn<int>("defender");
        QTest::addColumn<int>("result");
        QTest::newRow("bomb on flag") << int(Kind::bomb) << int(Kind::flag) << int(Rules::Result::both);
        QTest::newRow("marshals") << int(Kind::marshal) << int(Kind::marshal) << int(Rules::Result::both);
        QTest::newRow("engineer clears mine") << int(Kind::engineer) << int(Kind::mine) << int(Rules::Result::win);
        QTest::newRow("marshal on mine") << int(Kind::marshal) << int(Kind::mine) << int(Rules::Result::lose);
        QTest::newRow("general on marshal") << int(Kind::general) << int(Kind::marshal) << int(Rules::Result::lose);
        QTest::newRow("company on platoon") << int(Kind::company) << int(Kind::platoon) << int(Rules::Result::win);
    }

    void combat()
    {
        QFETCH(int, attacker);
        QFETCH(int, defender);
        QFETCH(int, result);
        QCOMPARE(int(Rules::combat(Kind(attacker), Kind(defender))), result);
    }

    void setupAndStart()
    {
        Table table = Table::create();
        QCOMPARE(table.seats, std::set<Side>{Side::red});
        QCOMPARE(table.game.phase, std::string("setup"));
        QCOMPARE(table.game.first, table.game.turn);
        QCOMPARE(junqiErrorOf(table, Side::red, boardCommand("restart")), QStringLiteral("请等待双方入座或处理当前申请"));
        table.seats.insert(Side::blue);
        table.apply(Side::red, boardCommand("ready"));
        QCOMPARE(junqiErrorOf(table, Side::red, boardCommand("layout")), QStringLiteral("请先取消准备"));
        table.apply(Side::red, boardCommand("ready"));
        QVERIFY(!table.game.ready["red"]);
        QCOMPARE(junqiErrorOf(table, Side::red, boardCommand("swap", 58, 52)), QStringLiteral("布阵位置不合法，请调整后重试"));
        QCOMPARE(junqiErrorOf(table, Side::red, boardCommand("swap", 58, 1)), QStringLiteral("只能交换自己的棋子"));
        QCOMPARE(junqiErrorOf(table, Side::red, boardCommand("swap", 58)), QStringLiteral("无效的位置"));
        table.apply(Side::red, boardCommand("swap", 40, 40));
        Command random = boardCommand("layout");
        random.random = true;
        table.apply(Side::blue, random);
        QVERIFY(Rules::isValidLayout(table.game.board, Side::blue));
        table.apply(Side::red, boardCommand("ready"));
        table.apply(Side::blue, boardCommand("ready"));
        QCOMPARE(table.game.phase, std::string("playing"));
        QCOMPARE(table.game.frames.size(), size_t(1));
        QCOMPARE(table.game.frames.front().label, std::string("初始布阵"));
        QCOMPARE(table.game.log, std::vector<std::string>{titleOf(table.game.first) + "先行，对局开始"});
        QCOMPARE(junqiErrorOf(table, Side::red, boardCommand("fly")), QStringLiteral("未知操作"));
    }

    void movesUndoAndViews()
    {
        Table table = startedTable(Side::red);
        QCOMPARE(junqiErrorOf(table, Side::red, boardCommand("undo")), QStringLiteral("当前不能悔棋"));
        QCOMPARE(junqiErrorOf(table, Side::blue, boardCommand("move", 25, 30)), QStringLiteral("请等待轮到你，或处理当前申请"));
        QCOMPARE(junqiErrorOf(table, Side::red, boardCommand("move", 25, 20)), QStringLiteral("请选择自己的棋子"));
        QCOMPARE(junqiErrorOf(table, Side::red, boardCommand("move", 30, 10)), QStringLiteral("这一步走不到，请选择亮起的位置"));
        // Red's view before moving: its own kinds, blue's hidden, every red piece in "legal".
        const JsonValue redView = table.view(Side::red);
        QCOMPARE(redView["legal"].toObject().size(), size_t(25));
        QVERIFY(redView["legal"]["58"].toArray().empty());
        QVERIFY(!redView["game"]["board"]["0"].toObject().contains("kind"));
        QVERIFY(redView["game"]["board"]["59"].toObject().contains("kind"));
        QVERIFY(table.view(Side::blue)["legal"].toObject().empty());
        QVERIFY(redView["game"]["last"].isNull());
        const std::vector<int> reach = Rules::destinations(table.game.board, 30);
        table.apply(Side::red, boardCommand("move", 30, reach.front()));
        QCOMPARE(table.game.turn, Side::blue);
        QCOMPARE(table.game.log.back().substr(0, 7), std::string("红方 "));
        table.apply(Side::red, boardCommand("undo"));
        QVERIFY(table.view(Side::red)["legal"].toObject().empty());
        QCOMPARE(junqiErrorOf(table, Side::red, boardCommand("answer")), QStringLiteral("没有需要你处理的申请"));
        QCOMPARE(junqiErrorOf(table, Side::blue, boardCommand("cancelRequest")), QStringLiteral("没有你的申请"));
        table.apply(Side::blue, answerCommand(true));
        QCOMPARE(table.game.frames.size(), size_t(1));
        QCOMPARE(table.game.turn, Side::red);
        QCOMPARE(table.game.log.back(), std::string("蓝方同意悔棋，撤销最近一步"));
        table.apply(Side::blue, boardCommand("restart"));
        table.apply(Side::red, boardCommand("answer"));
        QCOMPARE(table.game.log.back(), std::string("红方拒绝重新开始"));
        const std::string oldId = table.game.id;
        table.apply(Side::blue, boardCommand("restart"));
        table.apply(Side::red, answerCommand(true));
        QCOMPARE(table.game.phase, std::string("setup"));
        QVERIFY(table.game.id != oldId);
        QCOMPARE(table.game.first, Side::blue);
        QVERIFY(table.game.log.empty());
    }

    void casualtiesInTheView()
    {
        Table table = startedTable(Side::red);
        table.game.board = {{30, Piece{Side::red, Kind::company}}, {25, Piece{Side::blue, Kind::brigade}},
                            {58, Piece{Side::red, Kind::flag}}, {1, Piece{Side::blue, Kind::flag}},
                            {54, Piece{Side::red, Kind::marshal}}, {9, Piece{Side::blue, Kind::marshal}}};
        table.game.frames = {Frame{table.game.board, Side::red, "初始布阵", {}, {}, {}}};
        table.apply(Side::red, boardCommand("move", 30, 25));
        QCOMPARE(table.view(Side::red)["game"]["last"]["ownCasualty"].toString(), std::string("company"));
        QVERIFY(table.view(Side::blue)["game"]["last"]["ownCasualty"].isNull());
        table.apply(Side::blue, boardCommand("move", 9, 54));
        QCOMPARE(table.view(Side::red)["game"]["last"]["ownCasualty"].toString(), std::string("marshal"));
        QCOMPARE(table.view(Side::blue)["game"]["last"]["ownCasualty"].toString(), std::string("marshal"));
        QCOMPARE(table.game.revealed, (std::vector<Side>{Side::blue, Side::red}));
        QCOMPARE(table.view(Side::red)["game"]["board"]["1"]["kind"].toString(), std::string("flag"));
    }

    void bombTakesTheFlag()
    {
        Table table = startedTable(Side::red);
        table.game.board = {{6, Piece{Side::red, Kind::bomb}}, {1, Piece{Side::blue, Kind::flag}},
                            {58, Piece{Side::red, Kind::flag}}, {20, Piece{Side::blue, Kind::platoon}}};
        table.game.frames = {Frame{table.game.board, Side::red, "初始布阵", {}, {}, {}}};
        table.apply(Side::red, boardCommand("move", 6, 1));
        QCOMPARE(table.game.phase, std::string("finished"));
        QCOMPARE(table.game.winner, std::optional<std::string>("red"));
        QCOMPARE(table.game.log.back(), std::string("红方获胜 · 夺得军旗"));
        QCOMPARE(junqiErrorOf(table, Side::blue, boardCommand("move", 20, 15)), QStringLiteral("请等待轮到你，或处理当前申请"));
        QVERIFY(table.view(Side::blue)["game"]["board"]["58"].toObject().contains("kind"));
    }

    void storedTablesAreChecked()
    {
        Table table = startedTable(Side::red);
        const std::vector<int> reach = Rules::destinations(table.game.board, 30);
        table.apply(Side::red, boardCommand("move", 30, reach.front()));
        const std::string text = jsonText(table.toJson());
        QCOMPARE(Table::fromJson(JsonValue::parse(text)), table);
        JsonValue tampered = JsonValue::parse(text);
        // A second red marshal appears on the board.
        tampered.object()["game"].object()["board"].object()["45"] = Piece{Side::red, Kind::marshal}.toJson();
        QCOMPARE(gameErrorOf([&] { Table::fromJson(tampered); }), QStringLiteral("请检查布局"));
        JsonValue teleported = JsonValue::parse(text);
        auto &frames = teleported.object()["game"].object()["frames"].array();
        frames.back().object()["to"] = 0;
        QVERIFY(!gameErrorOf([&] { Table::fromJson(teleported); }).isEmpty());
        JsonValue noAgain = JsonValue::parse(text);
        noAgain.object()["game"].object().erase("again");
        QVERIFY_THROWS_EXCEPTION(JsonDecodingError, Table::fromJson(noAgain));
    }

    void randomGamesProperty()
    {
        for (int round = 0; round < 10; ++round) {
            Table table = Table::create();
            table.seats.insert(Side::blue);
            Command random = boardCommand("layout");
            random.random = true;
            table.apply(Side::red, random);
            table.apply(Side::blue, random);
            table.apply(Side::red, boardCommand("ready"));
            table.apply(Side::blue, boardCommand("ready"));
            while (table.game.phase == "playing" && table.game.frames.size() < 600) {
                const Side mover = table.game.turn;
                std::vector<std::pair<int, int>> moves;
                for (const auto &[position, piece] : table.game.board)
                    if (piece.side == mover)
                        for (const int to : Rules::destinations(table.game.board, position))
                            moves.emplace_back(position, to);
                QVERIFY(!moves.empty());
                const auto [from, to] = moves[size_t(propertyPick(int(moves.size())))];
                table.apply(mover, boardCommand("move", from, to));
            }
            if (table.game.phase == "finished")
                QVERIFY(table.game.reason == std::optional<std::string>("夺得军旗") || table.game.reason == std::optional<std::string>("对方无合法走法"));
            QCOMPARE(Table::fromJson(JsonValue::parse(jsonText(table.toJson()))), table);
        }
    }
};

KIVORA_REGISTER_TEST(JunqiTest)
#include "JunqiTest.moc"
