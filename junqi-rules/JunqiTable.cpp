/*
 * Takes a game from setup through playing to finished by applying one side's command at a time.
 * Each command goes to a branch or handler that checks phase, turn and open request before it
 * changes the game, so a refusal leaves the table as it was. While a request is pending, moves,
 * layout changes and ready marks are refused until the other side answers or the requester
 * cancels. A move appends a frame with the new board and the next side to move, and undo restores
 * the game from these frames.
 */
#include "junqi-rules/JunqiTable.h"

#include <algorithm>

#include "junqi-rules/RandomSource.h"

namespace kivora::JunqiRules {

Game::Game(Side firstSide) : id(newUuidText()), created(isoTimestampNow()), first(firstSide), turn(firstSide)
{
    board = Rules::layout(Side::red, false);
    // The halves don't overlap (blue 0 to 29, red 30 to 59), so merge takes over all of blue's
    // pieces.
    board.merge(Rules::layout(Side::blue, false));
    ready = {{"red", false}, {"blue", false}};
}

void Game::finish(Side winnerSide, const std::string &why)
{
    phase = "finished";
    winner = kivora::rawValue(winnerSide);
    reason = why;
    pending.reset();
    log.push_back(titleOf(winnerSide) + "获胜 · " + why);
}

Table Table::create()
{
    Table table;
    table.game = Game(uniformInteger(0, 1) == 0 ? Side::red : Side::blue);
    return table;
}

void Table::apply(Side side, const Command &command)
{
    const std::string &type = command.type;
    if (type == "layout" || type == "swap") {
        applyLayoutChange(side, command);
    } else if (type == "ready") {
        applyReady(side);
    } else if (type == "move") {
        applyMove(side, command);
    } else if (type == "undo") {
        // The first frame is the initial layout, so two frames mean there is a move to take back.
        ensure(game.phase == "playing" && game.frames.size() >= 2 && !game.pending, "当前不能悔棋");
        game.pending = Pending{"undo", side};
    } else if (type == "restart") {
        ensure(!game.pending && seats.contains(Side::red) && seats.contains(Side::blue), "请等待双方入座或处理当前申请");
        game.pending = Pending{"restart", side};
    } else if (type == "answer") {
        applyAnswer(side, command);
    } else if (type == "cancelRequest") {
        ensure(game.pending && game.pending->side == side, "没有你的申请");
        game.pending.reset();
    } else {
        throw GameError("未知操作");
    }
}

void Table::applyLayoutChange(Side side, const Command &command)
{
    ensure(game.phase == "setup" && !game.ready[kivora::rawValue(side)] && !game.pending, "请先取消准备");
    if (command.type == "layout") {
        // merge skips positions already taken, so the side's old pieces must go first.
        std::erase_if(game.board, [side](const auto &entry) { return entry.second.side == side; });
        game.board.merge(Rules::layout(side, command.random.value_or(false)));
        return;
    }
    const std::optional<int> fromSquare = Command::squareOf(command.from);
    const std::optional<int> toSquare = Command::squareOf(command.to);
    ensure(fromSquare && toSquare, "无效的位置");
    const auto from = game.board.find(*fromSquare);
    const auto to = game.board.find(*toSquare);
    ensure(from != game.board.end() && to != game.board.end() && from->second.side == side && to->second.side == side,
           "只能交换自己的棋子");
    // Swapping on a copy keeps game.board intact when the result is refused, as when a blue mine
    // on 9 would trade places with a piece on 10.
    Board swapped = game.board;
    std::swap(swapped[from->first], swapped[to->first]);
    ensure(Rules::isValidLayout(swapped, side), "布阵位置不合法，请调整后重试");
    game.board = std::move(swapped);
}

void Table::applyReady(Side side)
{
    ensure(game.phase == "setup" && !game.pending, "请先处理重新开始申请");
    const std::string key = kivora::rawValue(side);
    const bool marked = !game.ready[key];
    // Removing a mark, or setting the first of the two, only stores it. When the second side gets
    // ready, both layouts are checked before its mark is set and play begins.
    if (!marked || !game.ready[kivora::rawValue(opponentOf(side))]) {
        game.ready[key] = marked;
        return;
    }
    ensure(Rules::isValidLayout(game.board, Side::red) && Rules::isValidLayout(game.board, Side::blue), "请检查布局");
    game.ready[key] = true;
    game.phase = "playing";
    game.frames = {Frame{game.board, game.turn, "初始布阵", std::nullopt, std::nullopt, std::nullopt}};
    game.log.push_back(titleOf(game.first) + "先行，对局开始");
}

void Table::applyMove(Side side, const Command &command)
{
    ensure(game.phase == "playing" && game.turn == side && !game.pending, "请等待轮到你，或处理当前申请");
    const std::optional<int> fromSquare = Command::squareOf(command.from);
    const std::optional<int> toSquare = Command::squareOf(command.to);
    ensure(fromSquare && toSquare, "无效的位置");
    const int from = *fromSquare;
    const int to = *toSquare;
    const auto piece = game.board.find(from);
    ensure(piece != game.board.end() && piece->second.side == side, "请选择自己的棋子");
    Rules::MoveOutcome outcome = Rules::move(game.board, from, to);
    game.board = outcome.board;
    bool commanderFallen = false;
    for (const Piece &removed : outcome.removed) {
        if (removed.kind != Kind::marshal)
            continue;
        commanderFallen = true;
        if (std::find(game.revealed.begin(), game.revealed.end(), removed.side) == game.revealed.end())
            game.revealed.push_back(removed.side);
    }
    const std::string line = titleOf(side) + " " + positionLabel(from) + " → " + positionLabel(to) + " · "
        + Rules::title(outcome.result);
    game.log.push_back(line);
    // The turn changes before the frame is stored, since a frame records who moves next. The frame
    // is stored before finish is called, so the deciding move is part of the replay that validate
    // checks.
    game.turn = opponentOf(side);
    game.frames.push_back(Frame{game.board, game.turn, line, from, to, commanderFallen});
    if (outcome.tookFlag) {
        game.finish(side, "夺得军旗");
        return;
    }
    // One opposing piece with a destination keeps the game going. If there is none, as when only
    // the flag and mines are left, the mover wins.
    for (const auto &[position, other] : game.board) {
        if (other.side == opponentOf(side) && !Rules::destinations(game.board, position).empty())
            return;
    }
    game.finish(side, "对方无合法走法");
}

void Table::applyAnswer(Side side, const Command &command)
{
    ensure(game.pending && game.pending->side != side, "没有需要你处理的申请");
    // Copied, because the reset below destroys the request that owns the text.
    const std::string kind = game.pending->kind;
    game.pending.reset();
    // A missing accept counts as a refusal.
    if (!command.accept.value_or(false)) {
        game.log.push_back(titleOf(side) + "拒绝" + (kind == "undo" ? "悔棋" : "重新开始"));
        return;
    }
    if (kind == "restart") {
        game = Game(opponentOf(game.first));
        return;
    }
    // One frame must be left after the pop; the undo request asks for at least two.
    game.frames.pop_back();
    game.board = game.frames.back().board;
    game.turn = game.frames.back().turn;
    // Recomputed from the restored board: taking back the move that cost a marshal hides that
    // side's flag again. The log isn't rolled back but gains a line.
    game.revealed.clear();
    for (const Side each : allSides) {
        const bool hasMarshal = std::any_of(game.board.begin(), game.board.end(), [each](const auto &entry) {
            return entry.second.side == each && entry.second.kind == Kind::marshal;
        });
        if (!hasMarshal)
            game.revealed.push_back(each);
    }
    game.log.push_back(titleOf(side) + "同意悔棋，撤销最近一步");
}

} // namespace kivora::JunqiRules
