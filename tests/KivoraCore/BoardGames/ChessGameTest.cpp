/*
 * Drives ChessGame through the commands a seat can send and checks the verdicts, refusals and
 * stored form that come out. Moves go through playChess, which works out the seat to move, while
 * refused commands run inside gameErrorOf, so that the thrown GameError can be compared as text.
 * Positions that would take long to reach by play are read from text and judged directly. The last
 * test plays random games to their end and checks the rules at each step.
 */
#include "BoardGameTestSupport.h"
#include "ChessFen.h"
#include "tests/support/TestRegistry.h"

#include "KivoraCore/BoardGames/ChessGame.h"

#include <QJsonDocument>

using namespace kivora;
using namespace kivora::test;

namespace {

// Plays a move for whichever seat is to move.
void playChess(ChessGame &game, int from, int to, std::optional<std::string> promotion = std::nullopt)
{
    // The seat comes from the replayed position and the seat flag is fixed to true, so a refusal
    // met through this helper concerns the move or the state of the game, not the turn or an empty
    // seat.
    Command command = boardCommand("move", from, to);
    command.promotion = promotion;
    const bool guest = game.replay().turn == game.sideOf(true);
    game.apply(guest, true, command);
}

ChessGame chessGameFrom(ChessVariant variant, const std::vector<std::pair<int, int>> &moves)
{
    ChessGame game = ChessGame::create(variant);
    for (const auto &[from, to] : moves)
        playChess(game, from, to);
    return game;
}

} // namespace

class ChessGameTest : public QObject {
    Q_OBJECT

private slots:
    void foolsMate()
    {
        // White's moves 53-45 and 54-38 open the diagonal to its own king, and the queen on 39
        // then mates along 46 and 53 to cell 60.
        const ChessGame game = chessGameFrom(ChessVariant::chess, {{53, 45}, {12, 28}, {54, 38}, {3, 39}});
        QCOMPARE(game.result, std::optional<QString>(QStringLiteral("黑方将死对方，获胜")));
        QCOMPARE(game.winner, std::optional<ChessSide>(ChessSide::second));
        const QJsonObject state = game.pageState(false, true)["game"].toObject();
        QCOMPARE(state["checkedKing"].toInt(), 60);
        QVERIFY(state["legal"].toArray().isEmpty());
        QCOMPARE(state["winner"].toString(), QStringLiteral("second"));
        QCOMPARE(state["phase"].toString(), QStringLiteral("finished"));
    }

    void refusals_data()
    {
        QTest::addColumn<bool>("guest");
        QTest::addColumn<bool>("seated");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("message");
        // The move itself, 52-36, is legal in the opening, so only the missing opponent can cause
        // this refusal.
        QTest::newRow("nobody seated") << false << false << 52 << 36 << "请等待对方入座。";
        QTest::newRow("not your turn") << true << true << 12 << 28 << "请等待轮到你走棋。";
        // 52-28 would carry a pawn three rows forward. The row after it moves a black pawn from
        // the seat that plays white, which is refused with the same text.
        QTest::newRow("illegal") << false << true << 52 << 28 << "请选择合法走法，兵到底线时还需选择升变棋子。";
        QTest::newRow("moving the other side") << false << true << 12 << 28 << "请选择合法走法，兵到底线时还需选择升变棋子。";
    }

    void refusals()
    {
        QFETCH(bool, guest);
        QFETCH(bool, seated);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, message);
        ChessGame game = ChessGame::create(ChessVariant::chess);
        // A refused command must leave no trace, so the whole game is compared with a copy taken
        // beforehand.
        const ChessGame before = game;
        QCOMPARE(gameErrorOf([&] { game.apply(guest, seated, boardCommand("move", from, to)); }), message);
        QCOMPARE(game, before);
    }

    void promotionNeedsItsRole()
    {
        ChessGame game = ChessGame::create(ChessVariant::chess);
        // Walk the a-pawn to the last row while black shuffles its knight.
        const std::vector<std::pair<int, int>> moves{{48, 32}, {6, 21}, {32, 24}, {21, 6}, {24, 16}, {6, 21},
                                                     {16, 9}, {21, 6}};
        for (const auto &[from, to] : moves)
            playChess(game, from, to);
        const QString message = QStringLiteral("请选择合法走法，兵到底线时还需选择升变棋子。");
        // From 9 the pawn can capture on 0 and must then name a role. Leaving it out, asking for a
        // king, and naming a queen for the plain knight move 62-45 all meet the same refusal.
        QCOMPARE(gameErrorOf([&] { playChess(game, 9, 0); }), message);
        QCOMPARE(gameErrorOf([&] { playChess(game, 9, 0, "king"); }), message);
        QCOMPARE(gameErrorOf([&] { playChess(game, 62, 45, "queen"); }), message);
        // The refusals left the pawn on 9 with white to move, so the same step succeeds once it
        // names a valid role.
        playChess(game, 9, 0, "queen");
        QVERIFY(game.replay().cells.holds(0, ChessSide::first, ChessRole::queen));
    }

    void stalemates()
    {
        ChessGame chess = ChessGame::create(ChessVariant::chess);
        // The king on 7 is not attacked, but the queen on 13 covers 6, 14 and 15, so black has no
        // legal move.
        const ChessPosition chessStalemate = chessFromFen(ChessVariant::chess, "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
        QCOMPARE(ChessGame::outcome(chessStalemate, chess)->text, QStringLiteral("逼和，和棋"));
        QVERIFY(!ChessGame::outcome(chessStalemate, chess)->winner);
        // The rooks on 13 and 21 leave the king on 3 nowhere to go. In xiangqi a side without a
        // legal move loses, so a winner is expected here, where chess gave none.
        const ChessPosition xiangqiStalemate = chessFromFen(ChessVariant::xiangqi, "3k5/4R4/3R5/9/9/9/9/9/9/5K3 b - - 0 1");
        ChessGame xiangqi = ChessGame::create(ChessVariant::xiangqi);
        const std::optional<ChessGame::Verdict> verdict = ChessGame::outcome(xiangqiStalemate, xiangqi);
        QVERIFY(verdict);
        QCOMPARE(verdict->winner, std::optional<ChessSide>(ChessSide::first));
        QVERIFY(verdict->text == QStringLiteral("红方困毙对方，获胜") || verdict->text == QStringLiteral("红方将死对方，获胜"));
    }

    void insufficientMaterial_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("fen");
        QTest::addColumn<bool>("insufficient");
        QTest::newRow("bare kings") << int(ChessVariant::chess) << "4k3/8/8/8/8/8/8/4K3 w - - 0 1" << true;
        QTest::newRow("one knight") << int(ChessVariant::chess) << "4k3/8/8/8/8/8/8/4KN2 w - - 0 1" << true;
        // These bishops stand on squares of different colours, since row 7 plus column 2 is odd
        // and row 7 plus column 5 is even. Together they can force mate.
        QTest::newRow("bishops on one colour") << int(ChessVariant::chess) << "4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1" << false;
        // Here both bishops share a colour: 0 + 5 and 7 + 6 are odd, so neither side can be mated.
        QTest::newRow("bishops same colour both sides") << int(ChessVariant::chess) << "4kb2/8/8/8/8/8/8/4K1B1 w - - 0 1" << true;
        QTest::newRow("a pawn") << int(ChessVariant::chess) << "4k3/8/8/8/8/8/P7/4K3 w - - 0 1" << false;
        // Advisors and elephants cannot leave their own half, so they never threaten the other
        // king. The soldier in the next row can cross, which is enough to play on.
        QTest::newRow("xiangqi guards only") << int(ChessVariant::xiangqi) << "3ak4/9/4b4/9/9/9/9/9/4A4/3K5 w - - 0 1" << true;
        QTest::newRow("xiangqi soldier") << int(ChessVariant::xiangqi) << "3ak4/9/9/9/9/9/P8/9/4A4/3K5 w - - 0 1" << false;
    }

    void insufficientMaterial()
    {
        QFETCH(int, variant);
        QFETCH(QString, fen);
        QFETCH(bool, insufficient);
        const ChessPosition position = chessFromFen(ChessVariant(variant), fen);
        QCOMPARE(ChessPosition::insufficientMaterial(position.variant, position.cells), insufficient);
    }

    void threefoldRepetition()
    {
        ChessGame game = ChessGame::create(ChessVariant::chess);
        // Four plies bring both knights home. The opening position counts as the first occurrence,
        // plies 4 and 8 as the second and third, so the draw may appear only after the eighth
        // move.
        const std::vector<std::pair<int, int>> shuffle{{62, 45}, {6, 21}, {45, 62}, {21, 6}};
        for (int round = 0; round < 2; ++round) {
            for (const auto &[from, to] : shuffle) {
                QVERIFY(!game.result);
                playChess(game, from, to);
            }
        }
        QCOMPARE(game.result, std::optional<QString>(QStringLiteral("三次重复局面，和棋")));
        QVERIFY(!game.winner);
    }

    void requestsAndRestart()
    {
        ChessGame game = chessGameFrom(ChessVariant::xiangqi, {{64, 67}});
        QCOMPARE(gameErrorOf([&] { game.apply(true, true, boardCommand("answer")); }), QStringLiteral("没有需要你处理的申请。"));
        // An undo is only a request until the other seat answers. While it is pending, the asker
        // cannot answer it, the other seat cannot cancel it, and both a restart and a move are
        // refused.
        game.apply(false, true, boardCommand("undo"));
        QCOMPARE(gameErrorOf([&] { game.apply(false, true, boardCommand("answer")); }), QStringLiteral("没有需要你处理的申请。"));
        QCOMPARE(gameErrorOf([&] { game.apply(true, true, boardCommand("cancelRequest")); }), QStringLiteral("没有你的申请。"));
        QCOMPARE(gameErrorOf([&] { game.apply(true, true, boardCommand("restart")); }), QStringLiteral("请先处理当前申请。"));
        // The seat to move is the guest's here, so the refusal comes from the pending request and
        // not from the turn.
        QCOMPARE(gameErrorOf([&] { playChess(game, 19, 22); }), QStringLiteral("当前不能走棋。"));
        QCOMPARE(game.pageState(true, true)["game"].toObject()["pending"].toObject()["side"].toString(), QStringLiteral("first"));
        // Accepting takes back the single move, which is why the next undo request finds nothing
        // to undo.
        game.apply(true, true, answerCommand(true));
        QVERIFY(game.moves.empty());
        QVERIFY(!game.pending);
        QCOMPARE(gameErrorOf([&] { game.apply(false, true, boardCommand("undo")); }), QStringLiteral("当前不能悔棋。"));
        QCOMPARE(gameErrorOf([&] { game.apply(false, true, boardCommand("jump")); }), QStringLiteral("未知的棋局操作。"));
        const QUuid firstId = game.id;
        game.apply(true, true, boardCommand("restart"));
        // A declined restart keeps the same game, recognised by its id. The accepted one below
        // gets a new id, keeps the variant and hands the first side to the guest.
        game.apply(false, true, answerCommand(false));
        QCOMPARE(game.id, firstId);
        game.apply(true, true, boardCommand("restart"));
        game.apply(false, true, answerCommand(true));
        QVERIFY(game.id != firstId);
        QVERIFY(game.guestFirst);
        QCOMPARE(game.variant, ChessVariant::xiangqi);
        QCOMPARE(game.pageState(true, true)["you"].toString(), QStringLiteral("first"));
    }

    void storedGamesAreReplayed()
    {
        ChessGame game = chessGameFrom(ChessVariant::chess, {{52, 36}, {12, 28}});
        QCOMPARE(ChessGame::fromJson(game.toJson()), game);
        QJsonObject tampered = game.toJson().toObject();
        QJsonArray moves = tampered["moves"].toArray();
        // The queen on 59 is still shut in by its pawn on 51, so replaying this extra move must
        // fail with the refusal of a live move.
        moves.append(QJsonObject{{"from", 59}, {"to", 3}});
        tampered["moves"] = moves;
        QCOMPARE(gameErrorOf([&] { ChessGame::fromJson(tampered); }), QStringLiteral("请选择合法走法，兵到底线时还需选择升变棋子。"));
        QJsonObject falseWin = game.toJson().toObject();
        // The two stored moves do not end the game, so a result claimed beside them contradicts
        // the replay and must be refused.
        falseWin["result"] = QStringLiteral("白方将死对方，获胜");
        falseWin["winner"] = QStringLiteral("first");
        QVERIFY(!gameErrorOf([&] { ChessGame::fromJson(falseWin); }).isEmpty());
    }

    // Random games to the end: every reached position is legal, the end is detected exactly
    // when the rules say so, and the stored record replays to the same game.
    void randomGamesProperty()
    {
        for (const ChessVariant variant : {ChessVariant::chess, ChessVariant::xiangqi}) {
            for (int round = 0; round < 6; ++round) {
                ChessGame game = ChessGame::create(variant);
                while (!game.result) {
                    const ChessPosition position = game.replay();
                    QVERIFY(ChessPosition::kingSquare(ChessSide::first, position.cells, variant));
                    QVERIFY(ChessPosition::kingSquare(ChessSide::second, position.cells, variant));
                    // The side that has just moved must not have left its own king in check.
                    QVERIFY(!ChessPosition::isInCheck(otherSide(position.turn), variant, position.cells));
                    const std::vector<ChessMove> legal = position.legalMoves();
                    QVERIFY(!legal.empty());
                    // The generator has a fixed seed but is shared through propertyRandom, so the
                    // games drawn depend on how many picks came before them in the same run.
                    const ChessMove move = legal[size_t(propertyPick(int(legal.size())))];
                    Command command = boardCommand("move", move.from, move.to);
                    if (move.promotion)
                        command.promotion = Json::encode(*move.promotion).toString().toStdString();
                    game.apply(position.turn == game.sideOf(true), true, command);
                    // Bounds the loop: a game whose end is missed fails here instead of running
                    // on.
                    QVERIFY(game.moves.size() < 2000);
                }
                const ChessPosition last = game.replay();
                const bool noMoves = last.legalMoves(true).empty();
                const bool drawRule = last.quietPlies >= (variant == ChessVariant::chess ? 100 : 120);
                // Bites only when there is a winner: then the side to move has no legal move, the
                // quiet-ply limit is reached, or the text names a loss by perpetual check. Draws
                // by repetition or lack of material pass through the missing winner.
                QVERIFY(noMoves || drawRule || !game.winner || game.result->endsWith(QStringLiteral("长将判负")));
                // Goes through real JSON bytes, so the comparison also covers what writing and
                // parsing do to the values.
                const QByteArray stored = QJsonDocument(game.toJson().toObject()).toJson();
                QCOMPARE(ChessGame::fromJson(QJsonDocument::fromJson(stored).object()), game);
            }
        }
    }
};

KIVORA_REGISTER_TEST(ChessGameTest)
#include "ChessGameTest.moc"
