/*
 * Plays reversi and gomoku through the same apply() commands as a real table and checks the
 * resulting positions, refusals, page state and stored JSON. The placeFor() overloads work out
 * which seat is to move, so a test can give a plain list of points and leave the seats to them.
 * Table-driven cases take their rows from the matching _data() method. The random games go through
 * propertyPick() and check rules that must hold at any length of game, ending with a round trip
 * through JSON text. Games are built inside the test that uses them, so the tests share no state
 * and can run in any order.
 */
#include "BoardGameTestSupport.h"
#include "ReversiPerft.h"
#include "tests/support/TestRegistry.h"

#include "KivoraCore/BoardGames/GomokuGame.h"
#include "KivoraCore/BoardGames/ReversiGame.h"

#include <QJsonDocument>

using namespace kivora;
using namespace kivora::test;

namespace {

// Plays `point` for whichever seat holds the colour to move. The first argument of apply() is true
// for the guest, so comparing the colour on turn with the guest's colour gives the seat. A pass
// needs no special care, because position() already names the colour that really moves.
void placeFor(ReversiGame &game, int point)
{
    // The turn is empty once the game is finished, and dereferencing it then is undefined, so
    // callers must check for an end first.
    const ReversiGame::Position position = game.position();
    game.apply(*position.turn == game.colorOf(true), true, boardCommand("place", std::nullopt, point));
}

// Gomoku has no passes, so an even number of moves means black is to move. With the guest playing
// white, 0 moves gives false == true, hence false, and the creator's seat opens; after 1 move it
// is false == false, and the guest plays.
void placeFor(GomokuGame &game, int point)
{
    game.apply(game.isBlack(true) == (game.moves.size() % 2 == 0), true, boardCommand("place", std::nullopt, point));
}

} // namespace

class ReversiGomokuTest : public QObject {
    Q_OBJECT

private slots:
    // The published move counts of reversi from the start (depths 7 and 8 in the benchmark).
    void reversiPerftMatchesPublishedCounts()
    {
        // The entry for a depth sits at depth - 1, so the loop below ends at 8200 for depth 6.
        const qint64 published[] = {4, 12, 56, 244, 1396, 8200, 55092, 390216};
        const ReversiGame::Position start = ReversiGame::settle(ReversiGame::opening(), ReversiGame::Color::black);
        for (int depth = 1; depth <= 6; ++depth)
            QCOMPARE(reversiPerft(start, depth), published[depth - 1]);
        // The vectors are compared in order, so the legal points must also come out ascending. On
        // a board eight wide, 19 is row 2, column 3, and 44 is row 5, column 4.
        QCOMPARE(start.legal, (std::vector<int>{19, 26, 37, 44}));
    }

    // Point 36 is row 4, column 4. North-west it meets white 27 and then black 18; south-east it
    // meets white 45 and then black 54. The expected order {27, 45} therefore fixes the order in
    // which the directions are walked.
    void reversiFlipsInDirectionOrder()
    {
        ReversiGame::Cells cells{};
        // Black at 18 plays 36 after white lines to the north-west and to the south-east.
        cells[0] = ReversiGame::Color::black;
        // White 9 lies beyond black 18 and is itself closed off by black 0. It must stay: the walk
        // from 36 has to end at the first disc of its own colour.
        cells[9] = ReversiGame::Color::white;
        cells[27] = ReversiGame::Color::white;
        cells[18] = ReversiGame::Color::black;
        cells[45] = ReversiGame::Color::white;
        cells[54] = ReversiGame::Color::black;
        QCOMPARE(ReversiGame::flips(36, ReversiGame::Color::black, cells), (std::vector<int>{27, 45}));
        // No turning across the edge into the next row.
        ReversiGame::Cells edge{};
        // Point 7 ends the first row and 8 starts the second. Stepping by plain index from 6 would
        // see white 7 closed off by black 8 and turn it wrongly.
        edge[7] = ReversiGame::Color::white;
        edge[8] = ReversiGame::Color::black;
        QVERIFY(ReversiGame::flips(6, ReversiGame::Color::black, edge).empty());
    }

    // Apart from the cause under test, a row keeps its input valid where it can: 19 is a legal
    // opening point, so the first two rows can be refused for the seat or the turn alone.
    void reversiRefusals_data()
    {
        QTest::addColumn<bool>("guest");
        QTest::addColumn<bool>("seated");
        QTest::addColumn<int>("point");
        QTest::addColumn<QString>("message");
        QTest::newRow("nobody seated") << false << false << 19 << "请等待对方入座。";
        QTest::newRow("white first") << true << true << 19 << "请等待轮到你落子。";
        // The points run from 0 to 63, which makes 64 the first one past the end.
        QTest::newRow("off the board") << false << true << 64 << "请选择棋盘上的格子。";
        // Point 0 is empty but encloses nothing, while 27 in the next row is occupied at the
        // start. Both get the same sentence.
        QTest::newRow("turns nothing") << false << true << 0 << "请落在能夹住对方棋子的空格。";
        QTest::newRow("taken") << false << true << 27 << "请落在能夹住对方棋子的空格。";
    }

    void reversiRefusals()
    {
        QFETCH(bool, guest);
        QFETCH(bool, seated);
        QFETCH(int, point);
        QFETCH(QString, message);
        ReversiGame game = ReversiGame::create();
        QCOMPARE(gameErrorOf([&] { game.apply(guest, seated, boardCommand("place", std::nullopt, point)); }), message);
        // A refused command must leave the game as it was, with no move recorded.
        QVERIFY(game.moves.empty());
    }

    void reversiPassAndUndo()
    {
        // Random games until one colour has to pass; the passing colour is refused, and an
        // accepted undo gives the move back to the colour that made it.
        for (int round = 0; round < 200; ++round) {
            ReversiGame game = ReversiGame::create();
            for (;;) {
                const ReversiGame::Position position = game.position();
                if (!position.turn)
                    break;
                // Two moves in a row by one colour show that the other had to pass: the last mover
                // is on turn again.
                if (!game.moves.empty() && game.moves.back().color == *position.turn) {
                    // True when the guest holds the colour that passed, so this is the seat that
                    // must be refused. The point sent is legal for the other colour, which leaves
                    // the turn as the reason for the refusal.
                    const bool passingSeat = game.colorOf(true) != *position.turn;
                    QCOMPARE(gameErrorOf([&] { game.apply(passingSeat, true, boardCommand("place", {}, position.legal.front())); }),
                             QStringLiteral("请等待轮到你落子。"));
                    QCOMPARE(game.pageState(false, true)["game"].toObject()["turn"].toString(),
                             *position.turn == ReversiGame::Color::black ? QStringLiteral("black") : QStringLiteral("white"));
                    const ReversiGame::Color lastMover = game.moves.back().color;
                    // The guest asks for the undo and the creator's seat accepts it.
                    game.apply(true, true, boardCommand("undo"));
                    game.apply(false, true, answerCommand(true));
                    QCOMPARE(*game.position().turn, lastMover);
                    return;
                }
                placeFor(game, position.legal[size_t(propertyPick(int(position.legal.size())))]);
            }
        }
        // Reached when none of the 200 games had a pass, so the test cannot succeed without having
        // checked one.
        QFAIL("no random game had a pass");
    }

    void reversiStoredMovesAreChecked()
    {
        ReversiGame game = ReversiGame::create();
        placeFor(game, 19);
        QCOMPARE(ReversiGame::fromJson(game.toJson()), game);
        // Qt's JSON values are copies, so the changed move has to be put back into the array and
        // the array into the object.
        QJsonObject tampered = game.toJson().toObject();
        QJsonArray moves = tampered["moves"].toArray();
        QJsonObject move = moves[0].toObject();
        // Black at 19 turns 27 alone. Adding 36, a disc the move does not reach, must make loading
        // fail, which shows that the stored flips are compared with the rules.
        move["flips"] = QJsonArray{27, 36};
        moves[0] = move;
        tampered["moves"] = moves;
        QCOMPARE(gameErrorOf([&] { ReversiGame::fromJson(tampered); }), QStringLiteral("请落在能夹住对方棋子的空格。"));
    }

    void reversiRandomGamesProperty()
    {
        for (int round = 0; round < 30; ++round) {
            ReversiGame game = ReversiGame::create();
            for (;;) {
                const ReversiGame::Position position = game.position();
                int discs = 0;
                for (const auto &cell : position.cells)
                    discs += cell.has_value();
                // The game starts with four discs and a move adds one. Turning discs changes their
                // colour and not their number, and a pass adds nothing.
                QCOMPARE(discs, int(game.moves.size()) + 4);
                if (!position.turn)
                    break;
                placeFor(game, position.legal[size_t(propertyPick(int(position.legal.size())))]);
            }
            QVERIFY(game.result());
            const QJsonObject state = game.pageState(false, true)["game"].toObject();
            QCOMPARE(state["phase"].toString(), QStringLiteral("finished"));
            QVERIFY(!state.contains("turn"));
            // Going through text rather than the QJsonObject in memory also covers what is lost or
            // changed when numbers and empty values are written out.
            const QByteArray stored = QJsonDocument(game.toJson().toObject()).toJson();
            QCOMPARE(ReversiGame::fromJson(QJsonDocument::fromJson(stored).object()), game);
        }
    }

    // Points are row * 15 + column. Black's stones are played in the order listed, and `expected`
    // gives the winning line in the order the game must report it; fewer than five points stand
    // for no win.
    void gomokuLines_data()
    {
        QTest::addColumn<QList<int>>("black");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("five across") << QList<int>{0, 1, 2, 3, 4} << QList<int>{0, 1, 2, 3, 4};
        // The stone at 3 comes last and joins 0-2 with 4-5, so a line of six is made in one move
        // and all six points are reported.
        QTest::newRow("six wins") << QList<int>{0, 1, 2, 4, 5, 3} << QList<int>{0, 1, 2, 3, 4, 5};
        // The last stone, 112, completes the row 110-114 and the column 97, 112, 127, 142, 157
        // together. The row is the one reported.
        QTest::newRow("row before column") << QList<int>{110, 111, 113, 114, 97, 127, 142, 157, 112}
                                           << QList<int>{110, 111, 112, 113, 114};
        QTest::newRow("anti-diagonal from the low column") << QList<int>{60, 46, 32, 18, 4}
                                                           << QList<int>{60, 46, 32, 18, 4};
        // 12, 13 and 14 end the first row and 15 and 16 begin the second: five consecutive
        // indexes, but no line.
        QTest::newRow("no wrap at the edge") << QList<int>{12, 13, 14, 15, 16} << QList<int>{15, 16};
    }

    void gomokuLines()
    {
        QFETCH(QList<int>, black);
        QFETCH(QList<int>, expected);
        GomokuGame game = GomokuGame::create();
        // White answers from the far corner, 224, 207, 190 and so on, one row up and two columns
        // left each time. The longest case needs eight replies, down to 105, and none falls on a
        // black point.
        int white = 224;
        for (const int point : black) {
            placeFor(game, point);
            if (game.isOver())
                break;
            placeFor(game, white);
            white -= 17; // scattered, never five in a line
        }
        const std::vector<int> want(expected.begin(), expected.end());
        if (want.size() < 5) {
            QVERIFY(game.winningLine.empty());
            return;
        }
        QCOMPARE(game.winningLine, want);
        QCOMPARE(game.result(), std::optional<QString>(QStringLiteral("黑方获胜")));
    }

    void gomokuRefusals()
    {
        GomokuGame game = GomokuGame::create();
        QCOMPARE(gameErrorOf([&] { game.apply(false, false, boardCommand("undo")); }), QStringLiteral("请等待对方入座。"));
        // The creator's seat has black in a new game, so the guest cannot open.
        QCOMPARE(gameErrorOf([&] { game.apply(true, true, boardCommand("place", {}, 5)); }), QStringLiteral("请等待轮到你落子。"));
        QCOMPARE(gameErrorOf([&] { game.apply(false, true, boardCommand("place", {}, -1)); }), QStringLiteral("请选择棋盘上的交叉点。"));
        QCOMPARE(gameErrorOf([&] { game.apply(false, true, boardCommand("place", {}, 225)); }), QStringLiteral("请选择棋盘上的交叉点。"));
        // A command without a point gets the same sentence as one off the board.
        QCOMPARE(gameErrorOf([&] { game.apply(false, true, boardCommand("place")); }), QStringLiteral("请选择棋盘上的交叉点。"));
        game.apply(false, true, boardCommand("place", {}, 5));
        QCOMPARE(gameErrorOf([&] { game.apply(true, true, boardCommand("place", {}, 5)); }), QStringLiteral("这个交叉点已经有棋子了。"));
        // An unanswered undo request blocks placing, even for the seat whose turn it is. The
        // guest's acceptance then takes back the single move.
        game.apply(false, true, boardCommand("undo"));
        QCOMPARE(gameErrorOf([&] { game.apply(true, true, boardCommand("place", {}, 6)); }), QStringLiteral("当前不能落子。"));
        game.apply(true, true, answerCommand(true));
        QVERIFY(game.moves.empty());
        // An accepted restart also swaps the colours, which is why the guest now has black.
        game.apply(true, true, boardCommand("restart"));
        game.apply(false, true, answerCommand(true));
        QVERIFY(game.guestIsBlack);
        QCOMPARE(game.pageState(true, true)["you"].toString(), QStringLiteral("black"));
    }

    void gomokuFullBoardEndsInADraw()
    {
        // Colours in pairs of columns, shifted by two on odd rows: no run longer than two.
        std::vector<int> black;
        std::vector<int> white;
        for (int row = 0; row < 15; ++row)
            for (int column = 0; column < 15; ++column)
                (((column + 2 * (row % 2)) / 2) % 2 ? white : black).push_back(row * 15 + column);
        // Even rows hold 8 black points and odd rows 7, so 8 * 8 + 7 * 7 = 113. Black opens and
        // makes the last of the 225 moves, so it needs exactly one more point than white's 112.
        QCOMPARE(black.size(), size_t(113));
        GomokuGame game = GomokuGame::create();
        for (size_t index = 0; index < 225; ++index)
            placeFor(game, index % 2 == 0 ? black[index / 2] : white[index / 2]);
        QVERIFY(game.winningLine.empty());
        QCOMPARE(game.result(), std::optional<QString>(QStringLiteral("满盘和棋")));
        QCOMPARE(game.pageState(false, true)["game"].toObject()["winner"].toString(), QStringLiteral("draw"));
        QCOMPARE(gameErrorOf([&] { game.apply(false, true, boardCommand("undo")); }), QStringLiteral("当前不能悔棋。"));
    }

    void gomokuStoredGamesAreReplayed()
    {
        GomokuGame game = GomokuGame::create();
        placeFor(game, 112);
        placeFor(game, 113);
        QCOMPARE(GomokuGame::fromJson(game.toJson()), game);
        QJsonObject repeated = game.toJson().toObject();
        // Loading must refuse the second 112 with the sentence of live play, because the stored
        // moves are played again.
        repeated["moves"] = QJsonArray{112, 112};
        QCOMPARE(gameErrorOf([&] { GomokuGame::fromJson(repeated); }), QStringLiteral("这个交叉点已经有棋子了。"));
        QJsonObject falseWin = game.toJson().toObject();
        // Two stones cannot have won, so a stored line that the replay does not yield has to be
        // refused.
        falseWin["winningLine"] = QJsonArray{112, 113, 114, 115, 116};
        QVERIFY(!gameErrorOf([&] { GomokuGame::fromJson(falseWin); }).isEmpty());
    }

    void gomokuRandomGamesProperty()
    {
        for (int round = 0; round < 30; ++round) {
            GomokuGame game = GomokuGame::create();
            while (!game.isOver()) {
                // The free points are worked out again before each move. The list cannot be empty
                // here, since a full board ends the game and with it the loop.
                std::vector<int> empty;
                for (int point = 0; point < GomokuGame::pointCount; ++point) {
                    if (std::find(game.moves.begin(), game.moves.end(), point) == game.moves.end())
                        empty.push_back(point);
                }
                placeFor(game, empty[size_t(propertyPick(int(empty.size())))]);
            }
            QVERIFY(game.result());
            const QByteArray stored = QJsonDocument(game.toJson().toObject()).toJson();
            QCOMPARE(GomokuGame::fromJson(QJsonDocument::fromJson(stored).object()), game);
        }
    }
};

KIVORA_REGISTER_TEST(ReversiGomokuTest)
#include "ReversiGomokuTest.moc"
