// Prints, per line: what was measured, our figure, and the anchor measured in the same run.
// Full perft depths: chess 5 from the start (4,865,609) and 4 from the test positions,
// xiangqi 4; each beside the oracle's own "go perft" (single thread), timed from sending the
// position to its count, after the engine had started and answered "readyok".

#include "KivoraCore/BoardGames/ComputerTurn.h"
#include "tests/KivoraCore/BoardGames/ChessFen.h"
#include "tests/KivoraCore/BoardGames/PerftOracle.h"
#include "tests/KivoraCore/BoardGames/ReversiPerft.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace kivora;
using namespace kivora::test;

namespace {

// Counts the same position with our generator and with the oracle, then prints one line. The rates
// compare like with like only when the counts agree; a mismatch is printed as "!= ORACLE" and the
// run goes on. The last column is our rate over the oracle's, so a value above 1 means ours is
// faster; with equal counts it comes down to the oracle's seconds divided by ours.
void comparePerft(const char *name, ChessVariant variant, const QString &fen, int depth, const QString &oracle,
                  const QString &oracleVariant)
{
    const ChessPosition position = chessFromFen(variant, fen);
    // The FEN is parsed before this clock starts, so our time covers the count alone. The oracle
    // is called after the clock has been read, so its run adds nothing to our figure.
    QElapsedTimer ours;
    ours.start();
    const qint64 nodes = chessPerft(position, depth);
    const double ourSeconds = ours.nsecsElapsed() / 1e9;
    const PerftOracleRun theirs = runTimedPerftOracle(oracle, oracleVariant, fen, depth);
    const qint64 expected = theirs.nodes;
    // Nodes per second, scaled to millions when printed: 4,865,609 nodes in 0.5 s come out as 9.73
    // Mn/s.
    const double ourRate = nodes / ourSeconds;
    const double theirRate = expected / theirs.seconds;
    std::printf("%-28s depth %d: %10lld nodes %s | ours %6.2f Mn/s | %s %7.2f Mn/s | ours/theirs %6.3f x\n", name, depth,
                static_cast<long long>(nodes), nodes == expected ? "= oracle" : "!= ORACLE", ourRate / 1e6,
                qPrintable(oracle), theirRate / 1e6, ourRate / theirRate);
}

// Calls `choose` with rounds 0 to 4 and prints the mean and the slowest call. The clock spans the
// whole call, so setup done inside a lambda, such as building a game, is part of the figure.
// Whatever the lambda computes is dropped.
template <class Choose>
void timeComputer(const char *name, Choose &&choose)
{
    double slowest = 0;
    double total = 0;
    int count = 0;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        choose(round);
        const double seconds = timer.nsecsElapsed() / 1e9;
        slowest = std::max(slowest, seconds);
        total += seconds;
        ++count;
    }
    // Seconds turn into milliseconds here: 0.05 s in total over five rounds prints as a mean of
    // 10.00 ms.
    std::printf("computer %-30s mean %8.2f ms, slowest %8.2f ms\n", name, 1000 * total / count, 1000 * slowest);
}

// Plays a game by a fixed rule instead of random numbers, so that each difficulty is measured on
// the same positions.
ChessGame benchChessGame(ChessVariant variant, int plies)
{
    ChessGame game = ChessGame::create(variant);
    game.guestFirst = plies % 2 == 1; // the computer (guest) is to move after `plies` plies
    for (int ply = 0; ply < plies; ++ply) {
        // Replayed at each ply because the legal moves depend on the moves pushed so far.
        const ChessPosition position = game.replay();
        const std::vector<ChessMove> moves = position.legalMoves();
        // The factor 7 spreads the picks over the list and the remainder keeps the index in range,
        // which needs at least one legal move. With 20 moves, ply 3 takes index 21 % 20 = 1.
        game.moves.push_back(moves[size_t(ply * 7) % moves.size()]);
    }
    return game;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::printf("Machine shared with other engineers' builds: figures are noisy; ratios are the measure.\n");
    const QString start = QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    comparePerft("chess start", ChessVariant::chess, start, 5, "stockfish", {});
    comparePerft("chess kiwipete", ChessVariant::chess,
                 "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4, "stockfish", {});
    comparePerft("chess rook endgame", ChessVariant::chess, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, "stockfish", {});
    comparePerft("chess promotions", ChessVariant::chess,
                 "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, "stockfish", {});
    comparePerft("chess discovered checks", ChessVariant::chess,
                 "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4, "stockfish", {});
    comparePerft("chess middle game", ChessVariant::chess,
                 "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/2NP1N2/PPP2PPP/R4RK1 w - - 0 10", 4, "stockfish", {});
    // The opening is written out as a FEN so that our counter and the oracle start from the same
    // text.
    comparePerft("xiangqi start", ChessVariant::xiangqi, chessToFen(ChessPosition::opening(ChessVariant::xiangqi)), 4,
                 "fairy-stockfish", "xiangqi");

    // Slot 0 belongs to depth 1, hence the `depth - 1` below.
    const qint64 published[] = {4, 12, 56, 244, 1396, 8200, 55092, 390216};
    const ReversiGame::Position reversiStart = ReversiGame::settle(ReversiGame::opening(), ReversiGame::Color::black);
    for (int depth = 1; depth <= 8; ++depth) {
        const qint64 nodes = reversiPerft(reversiStart, depth);
        std::printf("reversi perft depth %d: %lld (published %lld) %s\n", depth, static_cast<long long>(nodes),
                    static_cast<long long>(published[depth - 1]), nodes == published[depth - 1] ? "ok" : "DIFFERENT");
    }

    for (const ComputerDifficulty difficulty : allComputerDifficulties) {
        const QString level = difficultyLabel(difficulty);
        // Returns a temporary QByteArray; the pointer from constData() stays valid because the
        // temporary lives until the whole timeComputer call has ended.
        auto label = [&](const char *game) { return (QString::fromLatin1(game) + u' ' + level).toUtf8(); };
        // Rounds 0 to 4 give games of 9, 13, 17, 21 and 25 plies, so the slowest figure may belong
        // to one particular length.
        timeComputer(label("chess").constData(), [&](int round) {
            ComputerTurn::chessCommand(difficulty, benchChessGame(ChessVariant::chess, 9 + 4 * round).replay(), 5);
        });
        timeComputer(label("xiangqi").constData(), [&](int round) {
            ComputerTurn::chessCommand(difficulty, benchChessGame(ChessVariant::xiangqi, 9 + 4 * round).replay(), 5);
        });
        // The round is ignored: all five calls get the same position.
        timeComputer(label("reversi").constData(), [&](int) {
            ComputerTurn::reversiPoint(difficulty, reversiStart, 6);
        });
        timeComputer(label("jungle").constData(), [&](int) {
            ComputerTurn::jungleCommand(difficulty, JungleGame::create());
        });
        timeComputer(label("gomoku").constData(), [&](int round) {
            GomokuGame game = GomokuGame::create();
            for (int stone = 0; stone < 10 + 2 * round; ++stone)
                game.moves.push_back(112 + (stone % 2 ? 1 : -1) * (stone / 2 + 1)); // one row, apart
            ComputerTurn::gomokuCommand(difficulty, game);
        });
        timeComputer(label("go 19x19").constData(), [&](int) {
            GoGame::create(GoBoardSize::nineteen).computerMove(difficulty);
        });
        // Each round builds its own table. The seats and the first turn are set before both sides
        // send "ready", and the game is handed to the computer only after that.
        timeComputer(label("junqi").constData(), [&](int) {
            JunqiRules::Table table;
            table.seats = {Side::red, Side::blue};
            table.game.first = table.game.turn = Side::blue;
            table.apply(Side::red, Command{"ready", {}, {}, {}, {}, {}, {}, {}});
            table.apply(Side::blue, Command{"ready", {}, {}, {}, {}, {}, {}, {}});
            ComputerTurn::junqiCommand(difficulty, table.game);
        });
    }
    return 0;
}
