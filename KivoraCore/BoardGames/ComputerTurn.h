#pragma once

#include "KivoraCore/BoardGames/ChessGame.h"
#include "KivoraCore/BoardGames/GoGame.h"
#include "KivoraCore/BoardGames/GomokuGame.h"
#include "KivoraCore/BoardGames/JungleGame.h"
#include "KivoraCore/BoardGames/ReversiGame.h"
#include "KivoraCore/Foundation/CancellationToken.h"
#include "KivoraCore/Wallet/ComputerDifficulty.h"
#include "junqi-rules/JunqiTable.h"

#include <QUuid>

#include <optional>
#include <variant>

namespace kivora {

/// The game of a board table, one of the seven kinds (chess and xiangqi share ChessGame).
using BoardRuleset = std::variant<JunqiRules::Table, GomokuGame, ReversiGame, JungleGame, ChessGame, GoGame>;

/// What the computer reads of a board table to choose its turn.
struct ComputerTurnRoom {
    QUuid id;
    qint64 version = 0;
    bool closed = false;
    /// Absent for a table not played by the computer.
    std::optional<ComputerDifficulty> difficulty;
    BoardRuleset rules;
};

/// The computer's next command for a table; it always plays the guest seat (blue in Junqi).
struct ComputerTurn {
    QUuid room;
    Command command;

    /// Nothing when the table is closed, has no difficulty, its game is over, the host is to
    /// move, or `cancel` fires. The command carries id "computer-<version>" and that version.
    static std::optional<ComputerTurn> choose(const ComputerTurnRoom &room, const CancellationToken &cancel = {});
    static bool isGameOver(const BoardRuleset &rules);

    static std::optional<Command> junqiCommand(ComputerDifficulty difficulty, const JunqiRules::Game &game);
    static int junqiScore(int from, int to, const JunqiRules::Board &known, ComputerDifficulty difficulty,
                          const JunqiRules::Game &game);
    static int headquartersDistance(int position);

    static std::optional<Command> gomokuCommand(ComputerDifficulty difficulty, const GomokuGame &game,
                                                const CancellationToken &cancel = {});
    /// The pattern score of `colour` (+1 black, −1 white) at a point, as if its stone stood there.
    static int gomokuPattern(int point, int colour, int width, const std::vector<int> &board);

    static std::optional<int> reversiPoint(ComputerDifficulty difficulty, const ReversiGame::Position &position,
                                           int beam, const CancellationToken &cancel = {});
    static int reversiEvaluation(const ReversiGame::Position &position);
    static int reversiFinal(const ReversiGame::Cells &cells);

    static std::optional<Command> jungleCommand(ComputerDifficulty difficulty, const JungleGame &game,
                                                const CancellationToken &cancel = {});

    static std::optional<ChessMove> chessCommand(ComputerDifficulty difficulty, const ChessPosition &position,
                                                 int beam, const CancellationToken &cancel = {});
    static int chessEvaluation(const ChessPosition &position);
    static int chessTerminal(const ChessPosition &position);
};

/// One node of the Jungle search: the 63 cells and the side to move.
struct JungleSearch {
    JungleGame::Board cells{};
    Side turn = Side::red;

    static std::vector<JungleGame::Move> moves(const JungleSearch &node);
    static int evaluation(const JungleSearch &node);
    static int terminal(const JungleSearch &node);
};

} // namespace kivora
