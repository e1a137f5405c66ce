/*
 * Decides what the computer player does next in a room and wraps it as a command. `choose` visits
 * the room's ruleset, returns nothing unless the computer has to act, and stamps the chosen
 * command with the room's version. Chess, Reversi and Jungle go through the shared search, each by
 * a small rules adapter that supplies moves, child positions and scores. Scores have a fixed sign
 * whichever side the computer plays: positive favours the first side in chess, black in Reversi
 * and red in Jungle.
 */
#include "KivoraCore/BoardGames/ComputerTurn.h"

#include "KivoraCore/BoardGames/ComputerSearch.h"

namespace kivora {

namespace {

struct ChessSearchRules {
    std::vector<ChessMove> moves(const ChessPosition &position) const { return position.legalMoves(); }
    ChessPosition child(const ChessPosition &position, const ChessMove &move) const { return position.after(move); }
    int evaluation(const ChessPosition &position) const { return ComputerTurn::chessEvaluation(position); }
    int terminal(const ChessPosition &position) const { return ComputerTurn::chessTerminal(position); }
    bool maximiserToMove(const ChessPosition &position) const { return position.turn == ChessSide::first; }
};

struct ReversiSearchRules {
    std::vector<int> moves(const ReversiGame::Position &position) const { return position.legal; }
    ReversiGame::Position child(const ReversiGame::Position &position, int point) const
    {
        // Flips are worked out from the untouched `position.cells` while the copy is changed. The
        // search passes only points from `position.legal`, so `turn` must be set whenever that
        // list is not empty.
        ReversiGame::Cells cells = position.cells;
        const ReversiGame::Color mover = *position.turn;
        for (const int flipped : ReversiGame::flips(point, mover, position.cells))
            cells[flipped] = mover;
        cells[point] = mover;
        return ReversiGame::settle(cells, ReversiGame::other(mover));
    }
    int evaluation(const ReversiGame::Position &position) const { return ComputerTurn::reversiEvaluation(position); }
    int terminal(const ReversiGame::Position &position) const { return ComputerTurn::reversiFinal(position.cells); }
    bool maximiserToMove(const ReversiGame::Position &position) const { return position.turn == ReversiGame::Color::black; }
};

struct JungleSearchRules {
    std::vector<JungleGame::Move> moves(const JungleSearch &node) const { return JungleSearch::moves(node); }
    JungleSearch child(const JungleSearch &node, const JungleGame::Move &move) const
    {
        JungleSearch next = node;
        // The mover is copied before its old cell is cleared; the other order would erase it. A
        // capture needs no step of its own, as the target is simply overwritten.
        next.cells[move.to] = next.cells[move.from];
        next.cells[move.from].reset();
        next.turn = opponentOf(node.turn);
        return next;
    }
    int evaluation(const JungleSearch &node) const { return JungleSearch::evaluation(node); }
    int terminal(const JungleSearch &node) const { return JungleSearch::terminal(node); }
    bool maximiserToMove(const JungleSearch &node) const { return node.turn == Side::red; }
};

Command computerPlace(int point)
{
    Command command;
    command.type = "place";
    command.to = point;
    return command;
}

Command computerMove(int from, int to)
{
    Command command;
    command.type = "move";
    command.from = from;
    command.to = to;
    return command;
}

} // namespace

// Each game marks its end differently: a phase name, a missing turn, or a result. Jungle has to
// replay its moves to find one, while the last branch reads a stored result.
bool ComputerTurn::isGameOver(const BoardRuleset &rules)
{
    return std::visit([](const auto &game) -> bool {
        using Game = std::decay_t<decltype(game)>;
        if constexpr (std::is_same_v<Game, JunqiRules::Table>)
            return game.game.phase == "finished";
        else if constexpr (std::is_same_v<Game, GomokuGame>)
            return game.isOver();
        else if constexpr (std::is_same_v<Game, ReversiGame>)
            return !game.position().turn.has_value();
        else if constexpr (std::is_same_v<Game, JungleGame>)
            return game.replay().result.has_value();
        else
            return game.result.has_value();
    }, rules);
}

// An empty return means there is nothing to do now: the room is closed, has no difficulty set, is
// finished, waits for the opponent, or the search was cancelled. The computer sits in the guest
// seat, which is why the side lookups below pass `true`; in the Junqi branch it is blue.
std::optional<ComputerTurn> ComputerTurn::choose(const ComputerTurnRoom &room, const CancellationToken &cancel)
{
    if (room.closed || !room.difficulty || isGameOver(room.rules) || cancel.isCancelled())
        return std::nullopt;
    const ComputerDifficulty difficulty = *room.difficulty;
    std::optional<Command> command = std::visit([&](const auto &game) -> std::optional<Command> {
        using Game = std::decay_t<decltype(game)>;
        if constexpr (std::is_same_v<Game, JunqiRules::Table>) {
            if (game.game.phase == "setup") {
                // A missing mark counts as not ready. Once blue is marked ready nothing more is
                // sent, so repeated calls during setup do not repeat the command.
                const auto mark = game.game.ready.find("blue");
                if (mark != game.game.ready.end() && mark->second)
                    return std::nullopt;
                return Command{"ready", {}, {}, {}, {}, {}, {}, {}};
            }
            if (game.game.phase == "playing" && game.game.turn == Side::blue && !game.game.pending)
                return junqiCommand(difficulty, game.game);
            return std::nullopt;
        } else if constexpr (std::is_same_v<Game, GomokuGame>) {
            // Black moves on even counts. After 3 moves white is due, so a computer playing black
            // gets true != false and waits.
            if (game.isBlack(true) != (game.moves.size() % 2 == 0))
                return std::nullopt;
            return gomokuCommand(difficulty, game, cancel);
        } else if constexpr (std::is_same_v<Game, ReversiGame>) {
            const ReversiGame::Position position = game.position();
            if (!position.turn || *position.turn != game.colorOf(true))
                return std::nullopt;
            const std::optional<int> point = reversiPoint(difficulty, position, 6, cancel);
            return point ? std::optional(computerPlace(*point)) : std::nullopt;
        } else if constexpr (std::is_same_v<Game, JungleGame>) {
            // Red moves first, so the parity of the move count gives the side to move.
            const Side toMove = game.moves.size() % 2 == 0 ? Side::red : Side::blue;
            if (toMove != game.sideOf(true))
                return std::nullopt;
            return jungleCommand(difficulty, game, cancel);
        } else if constexpr (std::is_same_v<Game, ChessGame>) {
            const ChessPosition position = game.replay();
            if (position.turn != game.sideOf(true))
                return std::nullopt;
            const std::optional<ChessMove> move = chessCommand(difficulty, position, 5, cancel);
            if (!move)
                return std::nullopt;
            // Only the two cells and the promotion go into the command; the move's en passant and
            // castling details are not passed on.
            Command chosen = computerMove(move->from, move->to);
            if (move->promotion)
                chosen.promotion = Json::encode(*move->promotion).toString().toStdString();
            return chosen;
        } else {
            if (game.review) {
                const GoGame::Stone host = game.stoneOf(false);
                const GoGame::Stone guest = game.stoneOf(true);
                // While the score is under review, the computer answers only after the host has
                // confirmed, and stays silent once its own confirmation is recorded.
                if (!game.review->confirmed.contains(host) || game.review->confirmed.contains(guest))
                    return std::nullopt;
                const bool accepts = game.computerAcceptsDeadStones(game.review->dead);
                return Command{accepts ? "confirmScore" : "resumePlay", {}, {}, {}, {}, {}, {}, {}};
            }
            if (game.toMove() != game.stoneOf(true))
                return std::nullopt;
            return game.computerMove(difficulty, cancel);
        }
    }, room.rules);
    // Checked again because cancellation may arrive during the search, and a choice made then must
    // not be sent.
    if (!command || cancel.isCancelled())
        return std::nullopt;
    // The id depends only on the room version: at version 12 it is "computer-12", so choosing
    // twice for the same version gives the same id.
    command->id = "computer-" + std::to_string(room.version);
    command->version = room.version;
    return ComputerTurn{room.id, *command};
}

// `beam` matters only at high difficulty: medium scores the replies directly and low picks at
// random.
std::optional<ChessMove> ComputerTurn::chessCommand(ComputerDifficulty difficulty, const ChessPosition &position,
                                                    int beam, const CancellationToken &cancel)
{
    return ComputerSearch::chooseMove(ChessSearchRules{}, position, difficulty, beam, cancel);
}

int ComputerTurn::chessEvaluation(const ChessPosition &position)
{
    // Check is tested first because it spares move generation in quiet positions, and
    // `legalMoves(true)` stops early since one move is enough to rule out mate. The 50000 lies far
    // above the material of an ordinary army, so mate outweighs any gain of pieces.
    if (ChessPosition::isInCheck(position.turn, position.variant, position.cells) && position.legalMoves(true).empty())
        return position.turn == ChessSide::second ? 50000 : -50000;
    const bool chess = position.variant == ChessVariant::chess;
    const int width = chess ? 8 : 9;
    const int last = chess ? 7 : 9;
    int value = 0;
    for (int cell = 0; cell < position.cellCount(); ++cell) {
        const std::optional<ChessPiece> piece = position.cells[cell];
        if (!piece)
            continue;
        const int column = cell % width;
        const int row = cell / width;
        // Steps from the nearest side edge plus steps from the nearest end row: chess cell 27
        // (column 3, row 3) gives 3 + 3 = 6, a corner 0.
        const int centrality = std::min(column, width - 1 - column) + std::min(row, last - row);
        // The first side advances towards row 0. Its chess pawn on cell 52 is worth 4 + 3 + 100 =
        // 107, and on cell 36 it is worth 6 + 9 + 100 = 115.
        const int advance = piece->side == ChessSide::first ? last - row : row;
        int worth = 0;
        switch (piece->role) {
        // The king adds nothing, as its loss is covered by the mate score above.
        case ChessRole::king: worth = 0; break;
        case ChessRole::queen: worth = centrality + 900; break;
        case ChessRole::rook: worth = centrality + 500; break;
        // The base differs by variant because this role is the elephant in xiangqi, where it ranks
        // level with an advisor.
        case ChessRole::bishop: worth = 2 * centrality + (chess ? 330 : 180); break;
        case ChessRole::knight: worth = 4 * centrality + 310; break;
        case ChessRole::pawn: worth = centrality + 3 * advance + 100; break;
        case ChessRole::advisor: worth = 180; break;
        case ChessRole::cannon: worth = centrality + 430; break;
        }
        value += piece->side == ChessSide::first ? worth : -worth;
    }
    return value;
}

// Expects a position without legal moves. In xiangqi the side to move has then lost even when not
// in check; in chess that is stalemate, worth 0.
int ComputerTurn::chessTerminal(const ChessPosition &position)
{
    const bool lost = ChessPosition::isInCheck(position.turn, position.variant, position.cells)
        || position.variant == ChessVariant::xiangqi;
    if (!lost)
        return 0;
    return position.turn == ChessSide::second ? 50000 : -50000;
}

std::optional<int> ComputerTurn::reversiPoint(ComputerDifficulty difficulty, const ReversiGame::Position &position,
                                              int beam, const CancellationToken &cancel)
{
    return ComputerSearch::chooseMove(ReversiSearchRules{}, position, difficulty, beam, cancel);
}

int ComputerTurn::reversiFinal(const ReversiGame::Cells &cells)
{
    int difference = 0;
    for (const std::optional<ReversiGame::Color> &cell : cells) {
        if (cell)
            difference += *cell == ReversiGame::Color::black ? 1 : -1;
    }
    // The 10000 puts a decided game beyond the heuristic scores, while the disc difference still
    // favours larger wins: 40 black against 24 white gives 10016, the reverse -10016.
    if (difference > 0)
        return difference + 10000;
    if (difference < 0)
        return difference - 10000;
    return 0;
}

int ComputerTurn::reversiEvaluation(const ReversiGame::Position &position)
{
    if (!position.turn)
        return reversiFinal(position.cells);
    // Mobility counts for the side to move only: five legal points add 15 when black is to move
    // and subtract 15 when white is.
    int value = 3 * int(position.legal.size()) * (*position.turn == ReversiGame::Color::black ? 1 : -1);
    for (int point = 0; point < 64; ++point) {
        const std::optional<ReversiGame::Color> disc = position.cells[point];
        if (!disc)
            continue;
        const int row = point / 8;
        const int column = point % 8;
        const int cornerRow = row < 4 ? 0 : 7;
        const int cornerColumn = column < 4 ? 0 : 7;
        // Distance to the corner of the disc's own quadrant, as the larger of the row and column
        // gaps, so the three neighbours of a corner, diagonal included, are at 1.
        const int distance = std::max(std::abs(row - cornerRow), std::abs(column - cornerColumn));
        int weight = 2;
        if (distance == 0)
            weight = 110;
        else if (distance == 1 && !position.cells[cornerRow * 8 + cornerColumn])
            weight = -25;
        value += *disc == ReversiGame::Color::black ? weight : -weight;
    }
    return value;
}

std::vector<JungleGame::Move> JungleSearch::moves(const JungleSearch &node)
{
    // Red on cell 3 or blue on cell 59, the middle of the first and last rows, has won. An empty
    // list makes the search stop there and ask `terminal` for the value.
    if ((node.cells[3] && node.cells[3]->side == Side::red) || (node.cells[59] && node.cells[59]->side == Side::blue))
        return {};
    // The order of cells and directions decides ties, because the root search keeps the earlier of
    // two equal moves.
    constexpr int directions[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    std::vector<JungleGame::Move> found;
    for (int cell = 0; cell < 63; ++cell) {
        if (!node.cells[cell] || node.cells[cell]->side != node.turn)
            continue;
        for (const auto &direction : directions) {
            if (const std::optional<int> to = JungleGame::destination(direction[0], direction[1], cell, *node.cells[cell], node.cells))
                found.push_back({cell, *to});
        }
    }
    return found;
}

int JungleSearch::evaluation(const JungleSearch &node)
{
    // Wins are tested before counting, and 10000 is well above what the pieces of a full board can
    // add up to.
    if (node.cells[3] && node.cells[3]->side == Side::red)
        return 10000;
    if (node.cells[59] && node.cells[59]->side == Side::blue)
        return -10000;
    int value = 0;
    for (int cell = 0; cell < 63; ++cell) {
        if (!node.cells[cell])
            continue;
        const JungleGame::Beast &beast = *node.cells[cell];
        // Value rises by 12 with each step of the animal's enum number, from 112 at 1 to 196 at 8,
        // so renumbering the enum would change play.
        const int material = 112 + 12 * (int(beast.animal) - 1);
        const int row = cell / 7;
        // Nearness to the goal cell: red heads for row 0 and blue for row 8, both along column 3.
        // Red on cell 10 gets 10 - 0 - 1 = 9, adding 63 points; the farthest corner gives -1.
        const int place = 10 - std::abs(cell % 7 - 3) - (beast.side == Side::red ? row : 8 - row);
        value += (beast.side == Side::red ? 1 : -1) * (material + 7 * place);
    }
    return value;
}

int JungleSearch::terminal(const JungleSearch &node)
{
    if (node.cells[3] && node.cells[3]->side == Side::red)
        return 10000;
    // Without a goal reached, the side to move is the one left without a move and loses: red here,
    // blue by falling through to the last return.
    if (node.turn == Side::red || (node.cells[59] && node.cells[59]->side == Side::blue))
        return -10000;
    return 10000;
}

std::optional<Command> ComputerTurn::jungleCommand(ComputerDifficulty difficulty, const JungleGame &game,
                                                   const CancellationToken &cancel)
{
    // The search node holds just the board and the side to move, so the turn is derived from the
    // move count once and then alternates in `child`.
    const JungleSearch root{game.board(), game.moves.size() % 2 == 0 ? Side::red : Side::blue};
    const std::optional<JungleGame::Move> move = ComputerSearch::chooseMove(JungleSearchRules{}, root, difficulty, 6, cancel);
    return move ? std::optional(computerMove(move->from, move->to)) : std::nullopt;
}

} // namespace kivora
