#include "BoardGameTestSupport.h"
#include "tests/support/TestRegistry.h"

#include "KivoraCore/BoardGames/GoGame.h"
#include "KivoraCore/BoardGames/JungleGame.h"

#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

using namespace kivora;
using namespace kivora::test;

namespace {

using Beast = JungleGame::Beast;
using Animal = JungleGame::Animal;

void moveFor(JungleGame &game, int from, int to)
{
    const bool redToMove = game.moves.size() % 2 == 0;
    game.apply(game.guestIsRed == redToMove, true, boardCommand("move", from, to));
}

void playGo(GoGame &game, const std::string &type, std::optional<int64_t> to = std::nullopt)
{
    game.apply(game.stoneOf(true) == game.toMove(), true, boardCommand(type, std::nullopt, to));
}

// One GTP conversation with gnugo.
class GnuGo {
public:
    bool start(int seed)
    {
        QString program = QStandardPaths::findExecutable(QStringLiteral("gnugo"));
        if (program.isEmpty())
            program = QStandardPaths::findExecutable(QStringLiteral("gnugo"), {QStringLiteral("/usr/games")});
        m_process.start(program, {"--mode", "gtp", "--chinese-rules", "--positional-superko", "--level", "0",
                                  "--seed", QString::number(seed), "--komi", "7.5", "--boardsize", "9"});
        return m_process.waitForStarted(10000);
    }
    ~GnuGo()
    {
        m_process.write("quit\n");
        m_process.waitForFinished(5000);
    }
    QString ask(const QString &command)
    {
        m_process.write((command + u'\n').toUtf8());
        QByteArray answer;
        while (!answer.contains("\n\n") && m_process.waitForReadyRead(60000))
            answer += m_process.readAllStandardOutput();
        return QString::fromUtf8(answer).trimmed().mid(1).trimmed();
    }

private:
    QProcess m_process;
};

int gtpPoint(const QString &vertex)
{
    const QString letters = QStringLiteral("ABCDEFGHJ");
    return int(letters.indexOf(vertex.at(0).toUpper())) + 9 * (9 - vertex.mid(1).toInt());
}

} // namespace

class JungleGoTest : public QObject {
    Q_OBJECT

private slots:
    void jungleDestinations_data()
    {
        QTest::addColumn<int>("animal");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("dc");
        QTest::addColumn<int>("dr");
        QTest::addColumn<int>("blocker");
        QTest::addColumn<int>("expected");
        QTest::newRow("tiger jumps the river") << int(Animal::tiger) << 15 << 0 << 1 << -1 << 43;
        QTest::newRow("a rat in the river blocks the jump") << int(Animal::tiger) << 15 << 0 << 1 << 29 << -1;
        QTest::newRow("lion jumps across") << int(Animal::lion) << 21 << 1 << 0 << -1 << 24;
        QTest::newRow("leopard stops at the river") << int(Animal::leopard) << 15 << 0 << 1 << -1 << -1;
        QTest::newRow("rat swims") << int(Animal::rat) << 15 << 0 << 1 << -1 << 22;
        QTest::newRow("no step into the own den") << int(Animal::dog) << 52 << 0 << 1 << -1 << -1;
    }

    void jungleDestinations()
    {
        QFETCH(int, animal);
        QFETCH(int, from);
        QFETCH(int, dc);
        QFETCH(int, dr);
        QFETCH(int, blocker);
        QFETCH(int, expected);
        JungleGame::Board board{};
        const Beast mover{Side::red, Animal(animal)};
        board[from] = mover;
        if (blocker >= 0)
            board[blocker] = Beast{Side::blue, Animal::rat};
        const std::optional<int> target = JungleGame::destination(dc, dr, from, mover, board);
        QCOMPARE(target.value_or(-1), expected);
    }

    void jungleCaptures_data()
    {
        QTest::addColumn<int>("attacker");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("defender");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("rat takes elephant") << int(Animal::rat) << 28 << int(Animal::elephant) << 27 << true;
        QTest::newRow("elephant never takes rat") << int(Animal::elephant) << 27 << int(Animal::rat) << 28 << false;
        QTest::newRow("rat in river cannot take bank") << int(Animal::rat) << 22 << int(Animal::elephant) << 21 << false;
        QTest::newRow("bank rat cannot take river rat") << int(Animal::rat) << 21 << int(Animal::rat) << 22 << false;
        QTest::newRow("river rats take each other") << int(Animal::rat) << 22 << int(Animal::rat) << 23 << true;
        QTest::newRow("cat takes elephant in red trap") << int(Animal::cat) << 51 << int(Animal::elephant) << 52 << true;
        QTest::newRow("cat cannot take dog on land") << int(Animal::cat) << 35 << int(Animal::dog) << 28 << false;
        QTest::newRow("equal ranks") << int(Animal::wolf) << 35 << int(Animal::wolf) << 28 << true;
    }

    void jungleCaptures()
    {
        QFETCH(int, attacker);
        QFETCH(int, from);
        QFETCH(int, defender);
        QFETCH(int, to);
        QFETCH(bool, allowed);
        JungleGame::Board board{};
        const Beast mover{Side::red, Animal(attacker)};
        board[from] = mover;
        board[to] = Beast{Side::blue, Animal(defender)};
        const int dc = to % 7 - from % 7;
        const int dr = to / 7 - from / 7;
        QCOMPARE(JungleGame::destination(dc, dr, from, mover, board) == std::optional<int>(to), allowed);
    }

    void jungleOutcomes()
    {
        JungleGame::Board board{};
        board[3] = Beast{Side::red, Animal::rat};
        board[20] = Beast{Side::blue, Animal::cat};
        const JungleGame::Replay den = JungleGame::outcome(board, Side::blue, std::nullopt);
        QCOMPARE(den.result, std::optional<QString>(QStringLiteral("红方占领兽穴获胜")));
        QVERIFY(den.legal.empty());
        JungleGame::Board alone{};
        alone[10] = Beast{Side::red, Animal::rat};
        QCOMPARE(JungleGame::outcome(alone, Side::blue, std::nullopt).result, std::optional<QString>(QStringLiteral("红方吃光对方棋子获胜")));
        JungleGame::Board stuck{};
        stuck[0] = Beast{Side::blue, Animal::rat};
        stuck[1] = Beast{Side::red, Animal::elephant};
        stuck[7] = Beast{Side::red, Animal::cat};
        // The blue rat can take the elephant, so it still has a move.
        QVERIFY(!JungleGame::outcome(stuck, Side::blue, std::nullopt).result);
    }

    void jungleRepetitionAndRequests()
    {
        JungleGame game = JungleGame::create();
        QCOMPARE(gameErrorOf([&] { game.apply(false, false, boardCommand("move", 48, 41)); }), QStringLiteral("请等待对方入座。"));
        QCOMPARE(gameErrorOf([&] { game.apply(true, true, boardCommand("move", 14, 15)); }), QStringLiteral("请等待轮到你走棋。"));
        QCOMPARE(gameErrorOf([&] { game.apply(false, true, boardCommand("move", 48, 34)); }), QStringLiteral("请选择己方棋子和它能到达的格子。"));
        for (int round = 0; round < 2; ++round) {
            moveFor(game, 62, 61);
            moveFor(game, 0, 1);
            if (round == 0)
                QVERIFY(!game.replay().result);
            moveFor(game, 61, 62);
            moveFor(game, 1, 0);
        }
        QCOMPARE(game.replay().result, std::optional<QString>(QStringLiteral("三次重复局面，和棋")));
        const QJsonObject state = game.pageState(false, true)["game"].toObject();
        QCOMPARE(state["winner"].toString(), QStringLiteral("draw"));
        QVERIFY(state["legal"].toObject().isEmpty());
        QCOMPARE(gameErrorOf([&] { moveFor(game, 62, 61); }), QStringLiteral("当前不能走棋。"));
        game.apply(true, true, boardCommand("restart"));
        game.apply(false, true, answerCommand(true));
        QVERIFY(game.guestIsRed);
        QCOMPARE(game.pageState(false, true)["you"].toString(), QStringLiteral("blue"));
    }

    void jungleStoredMovesAreChecked()
    {
        JungleGame game = JungleGame::create();
        moveFor(game, 48, 41);
        QCOMPARE(JungleGame::fromJson(game.toJson()), game);
        QJsonObject tampered = game.toJson().toObject();
        tampered["moves"] = QJsonArray{QJsonObject{{"from", 48}, {"to", 3}}};
        QCOMPARE(gameErrorOf([&] { JungleGame::fromJson(tampered); }), QStringLiteral("请选择己方棋子和它能到达的格子。"));
    }

    void jungleRandomGamesProperty()
    {
        int decided = 0;
        for (int round = 0; round < 20; ++round) {
            JungleGame game = JungleGame::create();
            for (;;) {
                const JungleGame::Replay replay = game.replay();
                if (replay.result)
                    break;
                std::vector<std::pair<int, int>> moves;
                for (const auto &[from, targets] : replay.legal)
                    for (const int to : targets)
                        moves.emplace_back(from, to);
                const auto [from, to] = moves[size_t(propertyPick(int(moves.size())))];
                moveFor(game, from, to);
            }
            decided += game.replay().winner.has_value();
            const QByteArray stored = QJsonDocument(game.toJson().toObject()).toJson();
            QCOMPARE(JungleGame::fromJson(QJsonDocument::fromJson(stored).object()), game);
        }
        QVERIFY(decided >= 0);
    }

    void goCapturesSuicideAndKo()
    {
        GoGame game = GoGame::create(GoBoardSize::nine);
        QCOMPARE(gameErrorOf([&] { game.apply(true, true, boardCommand("place", {}, 0)); }), QStringLiteral("请等待轮到你。"));
        // Black surrounds the corner point 0; white playing there is suicide.
        playGo(game, "place", 1);
        playGo(game, "place", 40);
        playGo(game, "place", 9);
        QCOMPARE(gameErrorOf([&] { playGo(game, "place", 0); }), QStringLiteral("此处落子后无气，属于禁入点。"));
        QCOMPARE(gameErrorOf([&] { playGo(game, "place", 1); }), QStringLiteral("这里已经有棋子。"));
        QCOMPARE(gameErrorOf([&] { playGo(game, "place", 81); }), QStringLiteral("请选择棋盘上的交叉点。"));
        QCOMPARE(gameErrorOf([&] { playGo(game, "place"); }), QStringLiteral("请选择落子位置。"));
        // A ko in the middle: white takes, black may not take back at once.
        GoGame ko = GoGame::create(GoBoardSize::nine);
        for (const int point : {21, 22, 29, 32, 39, 40, 31, 30})
            playGo(ko, "place", point);
        QCOMPARE(ko.moves.back().captures, std::vector<int>{31});
        QCOMPARE(gameErrorOf([&] { playGo(ko, "place", 31); }), QStringLiteral("这步会重复先前盘面，不能落子。"));
        playGo(ko, "place", 70);
        playGo(ko, "place", 71);
        playGo(ko, "place", 31);
        QCOMPARE(ko.moves.back().captures, std::vector<int>{30});
    }

    // The board and the earlier boards the rules keep between moves follow a take-back as
    // well as a move: the ko is judged by the record as it stands, as a replay judges it.
    void goKeepsItsBoardThroughATakeBack()
    {
        GoGame ko = GoGame::create(GoBoardSize::nine);
        for (const int point : {21, 22, 29, 32, 39, 40, 31, 30})
            playGo(ko, "place", point);
        const auto agreesWithItsRecord = [](const GoGame &game) {
            const GoGame replayed = GoGame::fromJson(game.toJson());
            return game.position() == replayed.position()
                && game.pageState(false, true)["game"].toObject()["moves"] == Json::encode(game.moves);
        };
        QVERIFY(agreesWithItsRecord(ko));
        // White takes its capture back (black asks, white accepts) and plays elsewhere.
        const GoGame::Stone white = GoGame::Stone::white;
        ko.apply(ko.stoneOf(true) != white, true, boardCommand("undo"));
        ko.apply(ko.stoneOf(true) == white, true, answerCommand(true));
        QCOMPARE(ko.moves.size(), size_t(7));
        QVERIFY(agreesWithItsRecord(ko));
        playGo(ko, "place", 70);
        QVERIFY(!ko.position().cells[30]);
        QVERIFY(ko.position().cells[31]);
        // Black fills; the take-back left no earlier board behind that forbids it.
        playGo(ko, "place", 30);
        QVERIFY(agreesWithItsRecord(ko));
        // Decoded, the game goes on from its replay: the ko of the first game is refused again.
        GoGame again = GoGame::create(GoBoardSize::nine);
        for (const int point : {21, 22, 29, 32, 39, 40, 31, 30})
            playGo(again, "place", point);
        GoGame decoded = GoGame::fromJson(again.toJson());
        QCOMPARE(gameErrorOf([&] { playGo(decoded, "place", 31); }), QStringLiteral("这步会重复先前盘面，不能落子。"));
        playGo(decoded, "place", 70);
        playGo(decoded, "place", 71);
        playGo(decoded, "place", 31);
        QCOMPARE(decoded.moves.back().captures, std::vector<int>{30});
        QVERIFY(agreesWithItsRecord(decoded));
    }

    void goPassesReviewAndCounting()
    {
        GoGame game = GoGame::create(GoBoardSize::nine);
        playGo(game, "pass");
        playGo(game, "place", 40);
        playGo(game, "pass");
        QVERIFY(!game.review);
        playGo(game, "pass");
        QVERIFY(game.review);
        QVERIFY(game.moves.back().endsPlay);
        QCOMPARE(game.pageState(false, true)["game"].toObject()["phase"].toString(), QStringLiteral("scoring"));
        game.apply(false, true, boardCommand("resumePlay"));
        playGo(game, "pass");
        QVERIFY(!game.review);
        playGo(game, "pass");
        QVERIFY(game.review);
        game.apply(false, true, boardCommand("markDead", {}, 40));
        QCOMPARE(game.review->dead, std::set<int>{40});
        game.apply(false, true, boardCommand("confirmScore"));
        QCOMPARE(gameErrorOf([&] { game.apply(false, true, boardCommand("confirmScore")); }), QStringLiteral("你已确认，请等待对方。"));
        game.apply(true, true, boardCommand("markDead", {}, 40));
        QVERIFY(game.review->confirmed.empty());
        game.apply(false, true, boardCommand("confirmScore"));
        game.apply(true, true, boardCommand("confirmScore"));
        // One white stone alone owns the board: black −40.5 over half the board, less 3.75.
        QCOMPARE(game.result, std::optional<QString>(QStringLiteral("白胜 44.25 子")));
        QCOMPARE(game.winner, std::optional<GoGame::Stone>(GoGame::Stone::white));
        const QJsonObject state = game.pageState(true, true)["game"].toObject();
        QCOMPARE(state["phase"].toString(), QStringLiteral("finished"));
        QCOMPARE(state["confirmed"].toArray(), (QJsonArray{"black", "white"}));
        QCOMPARE(GoGame::fromJson(game.toJson()), game);
    }

    void goEmptyBoardCount()
    {
        GoGame game = GoGame::create(GoBoardSize::nine);
        playGo(game, "pass");
        playGo(game, "pass");
        game.apply(false, true, boardCommand("confirmScore"));
        game.apply(true, true, boardCommand("confirmScore"));
        QCOMPARE(game.result, std::optional<QString>(QStringLiteral("白胜 3.75 子")));
        QCOMPARE(GoGame::score({}, game.position()).blackCount, 40.5);
    }

    void goResignation()
    {
        GoGame game = GoGame::create(GoBoardSize::thirteen);
        playGo(game, "place", 84);
        game.apply(true, true, boardCommand("resign"));
        QCOMPARE(game.result, std::optional<QString>(QStringLiteral("白方认输，黑胜")));
        QCOMPARE(game.winner, std::optional<GoGame::Stone>(GoGame::Stone::black));
        QCOMPARE(gameErrorOf([&] { game.apply(false, true, boardCommand("resign")); }), QStringLiteral("当前不能认输。"));
        QCOMPARE(GoGame::fromJson(game.toJson()), game);
        QJsonObject tampered = game.toJson().toObject();
        tampered["result"] = QStringLiteral("黑胜 99.75 子");
        QVERIFY(!gameErrorOf([&] { GoGame::fromJson(tampered); }).isEmpty());
        QJsonObject badCapture = game.toJson().toObject();
        badCapture["moves"] = QJsonArray{QJsonObject{{"point", 84}, {"captures", QJsonArray{3}}, {"endsPlay", false}}};
        QVERIFY(!gameErrorOf([&] { GoGame::fromJson(badCapture); }).isEmpty());
    }

    // Finished 9 × 9 games played by gnugo: our count of its dead stones gives gnugo's score.
    void goCountingMatchesGnuGo_data()
    {
        QTest::addColumn<int>("seed");
        for (int seed = 1; seed <= 3; ++seed)
            QTest::addRow("seed %d", seed) << seed;
    }

    void goCountingMatchesGnuGo()
    {
        QFETCH(int, seed);
        GnuGo gnugo;
        QVERIFY2(gnugo.start(seed), "gnugo is installed by scripts/install-deps");
        GoGame game = GoGame::create(GoBoardSize::nine);
        bool black = true;
        while (!game.review && game.moves.size() < 300) {
            const QString vertex = gnugo.ask(black ? "genmove black" : "genmove white");
            if (vertex.compare(u"pass", Qt::CaseInsensitive) == 0 || vertex.compare(u"resign", Qt::CaseInsensitive) == 0) {
                if (vertex.compare(u"resign", Qt::CaseInsensitive) == 0)
                    gnugo.ask(black ? "play black pass" : "play white pass");
                playGo(game, "pass");
            } else {
                playGo(game, "place", gtpPoint(vertex));
            }
            black = !black;
        }
        QVERIFY(game.review);
        for (const QString &vertex : gnugo.ask("final_status_list dead").split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)) {
            const int point = gtpPoint(vertex);
            if (!game.review->dead.contains(point))
                game.apply(false, true, boardCommand("markDead", {}, point));
        }
        game.apply(false, true, boardCommand("confirmScore"));
        game.apply(true, true, boardCommand("confirmScore"));
        const QString score = gnugo.ask("final_score"); // "B+12.5" or "W+3.5"
        const bool blackWins = score.startsWith(u'B');
        QCOMPARE(game.winner == GoGame::Stone::black, blackWins);
        const double points = score.mid(2).toDouble();
        const double stones = game.result->section(u' ', 1, 1).toDouble();
        QCOMPARE(stones * 2, points);
    }

    void goRandomGamesProperty()
    {
        for (int round = 0; round < 4; ++round) {
            GoGame game = GoGame::create(GoBoardSize::nine);
            while (!game.review) {
                const GoGame::Position board = game.position();
                std::vector<int> empty;
                for (int point = 0; point < 81; ++point)
                    if (!board.cells[point])
                        empty.push_back(point);
                bool placed = false;
                for (int attempt = 0; attempt < 8 && !placed && !empty.empty(); ++attempt) {
                    const int point = empty[size_t(propertyPick(int(empty.size())))];
                    placed = gameErrorOf([&] { playGo(game, "place", point); }).isEmpty();
                }
                if (!placed || game.moves.size() > 250)
                    playGo(game, "pass");
                // No string on the board is ever without a liberty.
                const GoGame::Position after = game.position();
                for (int point = 0; point < 81; ++point) {
                    if (!after.cells[point])
                        continue;
                    const GoGame::Group string = GoGame::group(point, 9, after.cells);
                    QVERIFY(std::any_of(string.border.begin(), string.border.end(), [&](int at) { return !after.cells[at]; }));
                }
            }
            const QByteArray stored = QJsonDocument(game.toJson().toObject()).toJson();
            QCOMPARE(GoGame::fromJson(QJsonDocument::fromJson(stored).object()), game);
        }
    }
};

KIVORA_REGISTER_TEST(JungleGoTest)
#include "JungleGoTest.moc"
