/*
 * Checks the move rules in ChessPosition by two routes. Perft tests count the move tree of a
 * position and compare the total with an outside engine given the same text, which exposes a
 * missing or surplus move without saying which one it is. The other tests pin single rules to
 * small positions, where a failure points at its cause. Random play with fixed seeds supplies
 * further positions, and one slow but plain check test serves as the yardstick for the fast one.
 */
#include "ChessFen.h"
#include "PerftOracle.h"
#include "tests/support/TestRegistry.h"

#include "KivoraCore/BoardGames/ChessPosition.h"

#include <QTest>

#include <random>

using namespace kivora;
using namespace kivora::test;

namespace {

const QString chessStart = QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");

// Plays `plies` random legal moves from the start, for middle-game positions of the oracle.
ChessPosition randomMiddleGame(ChessVariant variant, int plies, unsigned seed)
{
    // A generator of its own makes the line depend on the arguments alone, not on which tests ran
    // before.
    std::mt19937 generator(seed);
    ChessPosition position = ChessPosition::opening(variant);
    for (int ply = 0; ply < plies; ++ply) {
        const std::vector<ChessMove> moves = position.legalMoves();
        // Mate or stalemate can come before the wanted number of plies; the position then has no
        // moves left and is returned as it is.
        if (moves.empty())
            break;
        position = position.after(moves[std::uniform_int_distribution<size_t>(0, moves.size() - 1)(generator)]);
    }
    return position;
}

// What canMove in attack mode says when every enemy piece is tried, as the rules define check.
bool checkByEveryPiece(ChessSide side, const ChessPosition &position)
{
    const std::optional<int> king = ChessPosition::kingSquare(side, position.cells, position.variant);
    // A board without the king counts as check, so isInCheck has to give the same answer for such
    // a board.
    if (!king)
        return true;
    for (int cell = 0; cell < position.cellCount(); ++cell) {
        const std::optional<ChessPiece> piece = position.cells[cell];
        if (piece && piece->side != side
            && ChessPosition::canMove(*piece, cell, *king, ChessPosition::Mode::attack, position.variant,
                                      position.cells, position.enPassant))
            return true;
    }
    return false;
}

} // namespace

class ChessRulesTest : public QObject {
    Q_OBJECT

private slots:
    void chessPerftMatchesStockfish_data()
    {
        QTest::addColumn<QString>("fen");
        QTest::addColumn<int>("depth");
        QTest::newRow("start") << chessStart << 3;
        QTest::newRow("kiwipete") << "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1" << 3;
        QTest::newRow("rook endgame") << "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1" << 3;
        QTest::newRow("promotions") << "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1" << 3;
        QTest::newRow("discovered checks") << "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8" << 3;
        QTest::newRow("middle game") << "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/2NP1N2/PPP2PPP/R4RK1 w - - 0 10" << 3;
        // Capturing on c6 would take both pawns off the fifth rank at once and open it between the
        // rook and the white king, so the capture is illegal although neither pawn is pinned
        // alone.
        QTest::newRow("en passant pin") << "8/8/8/KPp4r/8/8/8/7k w - c6 0 2" << 3;
        for (unsigned seed = 1; seed <= 3; ++seed) {
            // Seeds 1 to 3 play 30, 36 and 42 plies. The result is passed on as text, so the
            // engine and the oracle start from the same description.
            QTest::addRow("random middle game %u", seed)
                << chessToFen(randomMiddleGame(ChessVariant::chess, 24 + int(seed) * 6, seed)) << 2;
        }
    }

    void chessPerftMatchesStockfish()
    {
        QFETCH(QString, fen);
        QFETCH(int, depth);
        // A missing oracle fails the test rather than skipping it, so the comparison cannot drop
        // out unnoticed.
        QVERIFY2(!perftOracleProgram("stockfish").isEmpty(), "stockfish is installed by scripts/install-deps");
        const ChessPosition position = chessFromFen(ChessVariant::chess, fen);
        // Reading and writing must agree before the counts mean anything. Only the board, turn,
        // castling and en passant fields are compared, because chessToFen writes its own move
        // number.
        QCOMPARE(chessToFen(position).section(u' ', 0, 3), fen.section(u' ', 0, 3));
        QCOMPARE(chessPerft(position, depth), runPerftOracle("stockfish", {}, fen, depth));
    }

    void xiangqiPerftMatchesFairyStockfish_data()
    {
        QTest::addColumn<QString>("fen");
        QTest::addColumn<int>("depth");
        QTest::newRow("start") << chessToFen(ChessPosition::opening(ChessVariant::xiangqi)) << 3;
        // Flying generals, a pinned horse leg and cannons with screens.
        QTest::newRow("open files") << "3k5/4a4/9/9/4c4/9/9/4R4/4A4/4K4 w - - 0 1" << 3;
        // Seeds 1 to 4 play 28, 36, 44 and 52 plies, and depth 2 keeps the added work small.
        for (unsigned seed = 1; seed <= 4; ++seed) {
            QTest::addRow("random middle game %u", seed)
                << chessToFen(randomMiddleGame(ChessVariant::xiangqi, 20 + int(seed) * 8, seed)) << 2;
        }
    }

    void xiangqiPerftMatchesFairyStockfish()
    {
        QFETCH(QString, fen);
        QFETCH(int, depth);
        QVERIFY2(!perftOracleProgram("fairy-stockfish").isEmpty(), "fairy-stockfish is installed by scripts/install-deps");
        const ChessPosition position = chessFromFen(ChessVariant::xiangqi, fen);
        // The variant name goes to the oracle as well, as the program plays more than one game.
        QCOMPARE(chessPerft(position, depth), runPerftOracle("fairy-stockfish", "xiangqi", fen, depth));
    }

    void openingMoveCounts()
    {
        QCOMPARE(ChessPosition::opening(ChessVariant::chess).legalMoves().size(), size_t(20));
        QCOMPARE(ChessPosition::opening(ChessVariant::xiangqi).legalMoves().size(), size_t(44));
        const ChessPosition xiangqi = ChessPosition::opening(ChessVariant::xiangqi);
        // These cells fix the orientation that other tests rely on: the second side at the top,
        // with its king on 4, and the first side at the bottom, with its king on 85 = 9 * 9 + 4.
        QVERIFY(xiangqi.cells.holds(4, ChessSide::second, ChessRole::king));
        QVERIFY(xiangqi.cells.holds(85, ChessSide::first, ChessRole::king));
        QVERIFY(xiangqi.cells.holds(64, ChessSide::first, ChessRole::cannon));
        QVERIFY(xiangqi.cells.holds(19, ChessSide::second, ChessRole::cannon));
        QVERIFY(xiangqi.cells.holds(54, ChessSide::first, ChessRole::pawn));
    }

    void enPassant()
    {
        ChessPosition position = chessFromFen(ChessVariant::chess, "4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1");
        // The double step 52-36 passes over 44, and that passed cell is what the position
        // remembers.
        position = position.after({52, 36, {}, {}, {}});
        QCOMPARE(position.enPassant, std::optional<int>(44));
        const std::vector<ChessMove> moves = position.legalMoves();
        const auto capture = std::find_if(moves.begin(), moves.end(), [](const ChessMove &m) { return m.to == 44; });
        QVERIFY(capture != moves.end());
        // The black pawn goes from 35 to 44, yet the captured pawn stands on 36. The capture
        // therefore carries that cell separately, and after() must empty it.
        QCOMPARE(capture->from, 35);
        QCOMPARE(capture->enPassantCapture, std::optional<int>(36));
        QVERIFY(position.after(*capture).cells.isEmpty(36));
    }

    void castling_data()
    {
        QTest::addColumn<QString>("fen");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("free") << "4k3/8/8/8/8/8/8/4K2R w K - 0 1" << true;
        // The rook on 53 attacks 61, which the king has to cross. In the next row the rook on 52
        // attacks the king itself on 60.
        QTest::newRow("attack on the passed cell") << "4k3/8/8/8/8/8/5r2/4K2R w K - 0 1" << false;
        QTest::newRow("in check") << "4k3/8/8/8/8/8/4r3/4K2R w K - 0 1" << false;
        QTest::newRow("no right") << "4k3/8/8/8/8/8/8/4K2R w - - 0 1" << false;
        // The knight on 62 occupies the cell where the king would land.
        QTest::newRow("blocked") << "4k3/8/8/8/8/8/8/4K1NR w K - 0 1" << false;
    }

    void castling()
    {
        QFETCH(QString, fen);
        QFETCH(bool, allowed);
        const ChessPosition position = chessFromFen(ChessVariant::chess, fen);
        const std::vector<ChessMove> moves = position.legalMoves();
        const auto castle = std::find_if(moves.begin(), moves.end(), [](const ChessMove &m) { return m.castleRook.has_value(); });
        // Fails and returns when the two disagree, so the iterator below is read only when a
        // castling move was found.
        QCOMPARE(castle != moves.end(), allowed);
        if (allowed) {
            QCOMPARE(castle->from, 60);
            QCOMPARE(castle->to, 62);
            QCOMPARE(castle->castleRook, std::optional<int>(63));
            QVERIFY(position.after(*castle).cells.holds(61, ChessSide::first, ChessRole::rook));
        }
    }

    void kingMoveLosesCastlingForGood()
    {
        ChessPosition position = chessFromFen(ChessVariant::chess, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
        // The white king steps to 61 and back, and the black rook leaves 0 in between. Standing on
        // 60 again does not restore 63 or 56, so only the right of corner 7 is left.
        position = position.after({60, 61, {}, {}, {}}).after({0, 1, {}, {}, {}}).after({61, 60, {}, {}, {}});
        QCOMPARE(position.castleRights(), std::set<int>{7});
    }

    void xiangqiPieceGeometry_data()
    {
        QTest::addColumn<QString>("fen");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("legal");
        // From 82 the horse goes two rows up and one column right to 65, and its leg is the cell
        // straight ahead, 73. The next row puts a soldier there.
        QTest::newRow("horse leg free") << "3k5/9/9/9/9/9/9/9/9/1N2K4 w - - 0 1" << 82 << 65 << true;
        QTest::newRow("horse leg blocked") << "3k5/9/9/9/9/9/9/9/1P7/1N2K4 w - - 0 1" << 82 << 65 << false;
        // The elephant's way from 83 to 67 leads over its eye on 75, where the soldier stands.
        QTest::newRow("elephant eye blocked") << "3k5/9/9/9/9/9/9/9/3P5/2B1K4 w - - 0 1" << 83 << 67 << false;
        QTest::newRow("elephant stays home") << "3k5/9/9/9/9/2B6/9/9/9/4K4 w - - 0 1" << 47 << 29 << false;
        QTest::newRow("cannon moves over nothing") << "3k5/9/9/9/9/9/9/1C7/9/4K4 w - - 0 1" << 64 << 10 << true;
        // The soldier on 19 is the one screen between the cannon on 64 and its target on 1. In the
        // next row the target on 55 is adjacent, so there is no screen.
        QTest::newRow("cannon captures over one") << "1r1k5/9/1p7/9/9/9/9/1C7/9/4K4 w - - 0 1" << 64 << 1 << true;
        QTest::newRow("cannon cannot capture adjacent") << "3k5/9/9/9/9/9/1p7/1C7/9/4K4 w - - 0 1" << 64 << 55 << false;
        QTest::newRow("soldier no sideways at home") << "3k5/9/9/9/9/9/P8/9/9/4K4 w - - 0 1" << 54 << 55 << false;
        // Row 3 lies beyond the river, where a soldier may step sideways. From row 6 in the case
        // above it may not.
        QTest::newRow("soldier sideways across") << "3k5/9/9/P8/9/9/9/9/9/4K4 w - - 0 1" << 27 << 28 << true;
        QTest::newRow("soldier never backward") << "3k5/9/9/P8/9/9/9/9/9/4K4 w - - 0 1" << 27 << 36 << false;
        // The rook on 40 is the only piece between the kings on 4 and 85. Moving it aside would
        // let them face each other, which is illegal.
        QTest::newRow("emptying the column between kings") << "4k4/9/9/9/4R4/9/9/9/9/4K4 w - - 0 1" << 40 << 39 << false;
    }

    void xiangqiPieceGeometry()
    {
        QFETCH(QString, fen);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, legal);
        const std::vector<ChessMove> moves = chessFromFen(ChessVariant::xiangqi, fen).legalMoves();
        const bool found = std::any_of(moves.begin(), moves.end(), [&](const ChessMove &m) { return m.from == from && m.to == to; });
        QCOMPARE(found, legal);
    }

    void promotionGivesFourMoves()
    {
        const std::vector<ChessMove> moves = chessFromFen(ChessVariant::chess, "7k/P7/8/8/8/8/8/K7 w - - 0 1").legalMoves();
        std::vector<ChessRole> roles;
        for (const ChessMove &move : moves) {
            // A move to the last row without a role would be listed as a pawn and so fail the
            // comparison, which also fixes the order of the four roles.
            if (move.from == 8)
                roles.push_back(move.promotion.value_or(ChessRole::pawn));
        }
        QCOMPARE(roles, (std::vector<ChessRole>{ChessRole::queen, ChessRole::rook, ChessRole::bishop, ChessRole::knight}));
    }

    void quietPlies()
    {
        ChessPosition chess = ChessPosition::opening(ChessVariant::chess).after({62, 45, {}, {}, {}});
        QCOMPARE(chess.quietPlies, 1);
        QCOMPARE(chess.after({12, 28, {}, {}, {}}).quietPlies, 0);
        // 58-49 is a soldier's step, and it still counts as quiet in xiangqi. In chess the pawn
        // move above sets the count back to 0.
        ChessPosition xiangqi = ChessPosition::opening(ChessVariant::xiangqi).after({58, 49, {}, {}, {}});
        QCOMPARE(xiangqi.quietPlies, 1);
    }

    // Every position met in random games: the fast attack test agrees with trying every
    // piece in attack mode, and the side that just moved is never left in check.
    void fastCheckAgreesWithEveryPiece()
    {
        for (const ChessVariant variant : {ChessVariant::chess, ChessVariant::xiangqi}) {
            std::mt19937 generator(7);
            for (int game = 0; game < 20; ++game) {
                ChessPosition position = ChessPosition::opening(variant);
                for (int ply = 0; ply < 160; ++ply) {
                    // Both sides are asked, not only the one to move, so the comparison also
                    // covers positions where the answer has to be no.
                    for (const ChessSide side : {ChessSide::first, ChessSide::second})
                        QCOMPARE(ChessPosition::isInCheck(side, variant, position.cells), checkByEveryPiece(side, position));
                    QVERIFY(!ChessPosition::isInCheck(otherSide(position.turn), variant, position.cells));
                    const std::vector<ChessMove> moves = position.legalMoves();
                    if (moves.empty())
                        break;
                    position = position.after(moves[std::uniform_int_distribution<size_t>(0, moves.size() - 1)(generator)]);
                }
            }
        }
    }
};

KIVORA_REGISTER_TEST(ChessRulesTest)
#include "ChessRulesTest.moc"
