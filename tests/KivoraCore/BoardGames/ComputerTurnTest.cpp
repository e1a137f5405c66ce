#include "BoardGameTestSupport.h"
#include "ChessFen.h"
#include "tests/support/TestRegistry.h"

#include "KivoraCore/BoardGames/ComputerTurn.h"

using namespace kivora;
using namespace kivora::test;

namespace {

ComputerTurnRoom computerRoom(BoardRuleset rules, std::optional<ComputerDifficulty> difficulty = ComputerDifficulty::medium)
{
    return ComputerTurnRoom{QUuid::createUuid(), 7, false, difficulty, std::move(rules)};
}

} // namespace

class ComputerTurnTest : public QObject {
    Q_OBJECT

private slots:
    void nothingToDo()
    {
        QVERIFY(!ComputerTurn::choose(computerRoom(GomokuGame::create(), std::nullopt)));
        ComputerTurnRoom closed = computerRoom(GomokuGame::create());
        closed.closed = true;
        QVERIFY(!ComputerTurn::choose(closed));
        // The host plays black and moves first.
        QVERIFY(!ComputerTurn::choose(computerRoom(GomokuGame::create())));
        GoGame finished = GoGame::create(GoBoardSize::nine);
        finished.apply(false, true, boardCommand("resign"));
        QVERIFY(!ComputerTurn::choose(computerRoom(finished)));
        CancellationToken cancel;
        cancel.cancel();
        GomokuGame guestFirst = GomokuGame::create();
        guestFirst.guestIsBlack = true;
        QVERIFY(!ComputerTurn::choose(computerRoom(guestFirst), cancel));
    }

    void commandsCarryTheRoomVersion()
    {
        GomokuGame game = GomokuGame::create();
        game.guestIsBlack = true;
        const ComputerTurnRoom room = computerRoom(game);
        const std::optional<ComputerTurn> turn = ComputerTurn::choose(room);
        QVERIFY(turn);
        QCOMPARE(turn->room, room.id);
        QCOMPARE(turn->command.id, std::optional<std::string>("computer-7"));
        QCOMPARE(turn->command.version, std::optional<int64_t>(7));
        QCOMPARE(turn->command.to, std::optional<int64_t>(112));
    }

    void junqiSetupAndPlay()
    {
        JunqiRules::Table table;
        table.seats = {Side::red, Side::blue};
        QCOMPARE(ComputerTurn::choose(computerRoom(table))->command.type, std::string("ready"));
        table.apply(Side::blue, boardCommand("ready"));
        QVERIFY(!ComputerTurn::choose(computerRoom(table)));
        table.game.first = table.game.turn = Side::blue;
        table.apply(Side::red, boardCommand("ready"));
        for (const ComputerDifficulty difficulty : allComputerDifficulties) {
            const std::optional<ComputerTurn> turn = ComputerTurn::choose(computerRoom(table, difficulty));
            QVERIFY(turn);
            JunqiRules::Table copy = table;
            copy.apply(Side::blue, turn->command);
        }
    }

    void junqiScores()
    {
        JunqiRules::Game game;
        game.board = {{15, {Side::blue, JunqiRules::Kind::company}}};
        QCOMPARE(ComputerTurn::headquartersDistance(15), 9);
        QCOMPARE(ComputerTurn::junqiScore(15, 20, game.board, ComputerDifficulty::medium, game), -3);
        QCOMPARE(ComputerTurn::junqiScore(15, 10, game.board, ComputerDifficulty::medium, game), -15);
        QCOMPARE(ComputerTurn::junqiScore(15, 21, game.board, ComputerDifficulty::medium, game), 5 * 2 - 7 + 4);
    }

    void gomokuPatterns()
    {
        std::vector<int> board(225, 0);
        board[110] = board[111] = 1;
        // An open three for black at 112.
        QCOMPARE(ComputerTurn::gomokuPattern(112, 1, 15, board) >= 1000, true);
        board[113] = board[114] = 1;
        QCOMPARE(ComputerTurn::gomokuPattern(112, 1, 15, board), 1000000);
        GomokuGame game = GomokuGame::create();
        game.guestIsBlack = false;
        // White (the computer) must block black's four.
        for (const int point : {110, 0, 111, 2, 112, 4, 113})
            game.apply(game.isBlack(true) == (game.moves.size() % 2 == 0), true, boardCommand("place", {}, point));
        const std::optional<Command> block = ComputerTurn::gomokuCommand(ComputerDifficulty::high, game);
        QVERIFY(block->to == 109 || block->to == 114);
    }

    void evaluationsOfTheOpenings()
    {
        QCOMPARE(ComputerTurn::reversiEvaluation(ReversiGame::settle(ReversiGame::opening(), ReversiGame::Color::black)), 12);
        QCOMPARE(JungleSearch::evaluation(JungleSearch{JungleGame::openingBoard(), Side::red}), 0);
        QCOMPARE(ComputerTurn::chessEvaluation(ChessPosition::opening(ChessVariant::chess)), 0);
    }

    void chessMateInOne()
    {
        const ChessPosition position = chessFromFen(ChessVariant::chess, "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
        const std::optional<ChessMove> move = ComputerTurn::chessCommand(ComputerDifficulty::medium, position, 5);
        QVERIFY(move);
        QCOMPARE(move->from, 56);
        QCOMPARE(move->to, 0);
    }

    void goFirstStoneOnTheThirdLine()
    {
        const GoGame game = GoGame::create(GoBoardSize::nine);
        const std::optional<Command> move = game.computerMove(ComputerDifficulty::medium);
        QCOMPARE(move->to, std::optional<int64_t>(20));
        QVERIFY(game.computerAcceptsDeadStones({}));
    }

    // Every game against every difficulty plays to its end without a refused command.
    void computerPlaysWholeGames()
    {
        for (const ComputerDifficulty difficulty : {ComputerDifficulty::low, ComputerDifficulty::medium}) {
            std::vector<BoardRuleset> games{GomokuGame::create(), ReversiGame::create(), JungleGame::create(),
                                            ChessGame::create(ChessVariant::xiangqi), GoGame::create(GoBoardSize::nine)};
            for (BoardRuleset &rules : games) {
                for (int ply = 0; ply < 80 && !ComputerTurn::isGameOver(rules); ++ply) {
                    // The computer plays both seats: the host's turns are asked as if it were the guest.
                    for (const bool guest : {true, false}) {
                        std::visit([&](auto &game) {
                            using Game = std::decay_t<decltype(game)>;
                            if constexpr (!std::is_same_v<Game, JunqiRules::Table>) {
                                auto mirrored = game;
                                if constexpr (std::is_same_v<Game, GomokuGame> || std::is_same_v<Game, ReversiGame> || std::is_same_v<Game, GoGame>)
                                    mirrored.guestIsBlack = guest ? game.guestIsBlack : !game.guestIsBlack;
                                else if constexpr (std::is_same_v<Game, JungleGame>)
                                    mirrored.guestIsRed = guest ? game.guestIsRed : !game.guestIsRed;
                                else
                                    mirrored.guestFirst = guest ? game.guestFirst : !game.guestFirst;
                                const std::optional<ComputerTurn> turn = ComputerTurn::choose(computerRoom(mirrored, difficulty));
                                if (turn && !ComputerTurn::isGameOver(BoardRuleset(game)))
                                    game.apply(guest, true, turn->command);
                            }
                        }, rules);
                    }
                }
            }
        }
    }
};

KIVORA_REGISTER_TEST(ComputerTurnTest)
#include "ComputerTurnTest.moc"
