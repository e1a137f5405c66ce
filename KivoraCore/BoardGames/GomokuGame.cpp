/*
 * Keeps the rules of five-in-a-row as an ordered list of points, from which the side to move, the
 * colours and the end of the game are worked out by parity and count. A placed stone passes the
 * checks in apply, joins the list, and then has its winning line looked up and stored; result and
 * pageState read that stored line. Stored games are decoded by sending their points through the
 * same apply, so both routes share one set of rules.
 */
#include "KivoraCore/BoardGames/GomokuGame.h"

#include "KivoraCore/Foundation/UuidText.h"
#include "junqi-rules/GameError.h"

#include <algorithm>
#include <set>

namespace kivora {

// The guest starts as white, so the host places first.
GomokuGame GomokuGame::create()
{
    GomokuGame game;
    game.id = QUuid::createUuid();
    game.created = Date::now();
    return game;
}

void GomokuGame::apply(bool guest, bool opponentSeated, const Command &command)
{
    JunqiRules::ensure(opponentSeated, "请等待对方入座。");
    if (command.type != "place") {
        // Undo is ruled out once a line has won, before the first stone, and on a full board.
        const bool canUndo = winningLine.empty() && !moves.empty() && int(moves.size()) != pointCount;
        // The follow-up game gets a new id and date and swaps the colours of this one.
        applyBoardRequest(*this, command, guest, canUndo, [this] {
            GomokuGame next = create();
            next.guestIsBlack = !guestIsBlack;
            return next;
        });
        return;
    }
    // An open request blocks placing until it is gone.
    JunqiRules::ensure(!isOver() && !pending, "当前不能落子。");
    const bool blackToMove = moves.size() % 2 == 0;
    // Holds for either sender: black needs an even number of moves, white an odd one.
    JunqiRules::ensure(isBlack(guest) == blackToMove, "请等待轮到你落子。");
    // The range is checked before the value is narrowed to int and used as a point.
    JunqiRules::ensure(command.to && *command.to >= 0 && *command.to < pointCount, "请选择棋盘上的交叉点。");
    const int point = int(*command.to);
    JunqiRules::ensure(std::find(moves.begin(), moves.end(), point) == moves.end(), "这个交叉点已经有棋子了。");
    moves.push_back(point);
    // Must follow the push: lineThrough takes the last entry of moves as the stone just placed.
    winningLine = lineThrough(point);
}

std::vector<int> GomokuGame::lineThrough(int point) const
{
    std::set<int> stones;
    // Every second move back from the last belongs to the same player: with five moves, indices 4,
    // 2 and 0, all black.
    for (int index = int(moves.size()) - 1; index >= 0; index -= 2)
        stones.insert(moves[index]);
    constexpr int directions[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
    const int column = point % size;
    const int row = point / size;
    for (const auto &direction : directions) {
        auto walk = [&](int sign) {
            std::vector<int> run;
            int c = column + sign * direction[0];
            int r = row + sign * direction[1];
            while (c >= 0 && c < size && r >= 0 && r < size && stones.contains(c + size * r)) {
                run.push_back(c + size * r);
                c += sign * direction[0];
                r += sign * direction[1];
            }
            return run;
        };
        // walk lists points outward from the stone, so the backward half is reversed to make the
        // line run in one direction.
        std::vector<int> line = walk(-1);
        std::reverse(line.begin(), line.end());
        line.push_back(point);
        const std::vector<int> ahead = walk(1);
        line.insert(line.end(), ahead.begin(), ahead.end());
        // Longer runs count and are returned whole. If one stone completes two lines, the first in
        // direction order is given.
        if (line.size() > 4)
            return line;
    }
    return {};
}

std::optional<QString> GomokuGame::result() const
{
    // An odd count means black placed last. The line is tested before the full board, so a win
    // with stone 225 is not a draw.
    if (!winningLine.empty())
        return moves.size() % 2 == 1 ? QStringLiteral("黑方获胜") : QStringLiteral("白方获胜");
    if (int(moves.size()) == pointCount)
        return QStringLiteral("满盘和棋");
    return std::nullopt;
}

QJsonObject GomokuGame::pageState(bool guest, bool opponentSeated) const
{
    auto colour = [](bool black) { return black ? QStringLiteral("black") : QStringLiteral("white"); };
    QJsonObject game{
        {"id", uuidText(id)},
        {"size", size},
        {"moves", Json::encode(moves)},
        {"winningLine", Json::encode(winningLine)},
        {"phase", isOver() ? "finished" : opponentSeated ? "playing" : "waiting"},
        {"turn", colour(moves.size() % 2 == 0)},
    };
    if (const std::optional<QString> text = result()) {
        game.insert("result", *text);
        game.insert("winner", winningLine.empty() ? QStringLiteral("draw") : colour(moves.size() % 2 == 1));
    }
    if (pending)
        game.insert("pending", QJsonObject{{"kind", pending->kindWord()}, {"side", colour(isBlack(pending->guest))}});
    return QJsonObject{{"you", colour(isBlack(guest))}, {"game", game}};
}

GomokuGame GomokuGame::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    GomokuGame stored;
    stored.id = json.required<QUuid>("id");
    stored.created = json.required<Date>("created");
    stored.guestIsBlack = json.required<bool>("guestIsBlack");
    stored.moves = json.required<std::vector<int>>("moves");
    stored.winningLine = json.required<std::vector<int>>("winningLine");
    stored.pending = json.optional<BoardRequest>("pending");

    // The copy keeps guestIsBlack for the turn checks; the line and the request are cleared
    // because either would make apply refuse the first stone.
    GomokuGame replayed = stored;
    replayed.moves.clear();
    replayed.winningLine.clear();
    replayed.pending.reset();
    for (const int point : stored.moves) {
        Command place;
        place.type = "place";
        place.to = point;
        // Picks the sender whose turn it is: with guestIsBlack false and no moves yet, this gives
        // false, the host, who is black.
        replayed.apply(replayed.isBlack(true) == (replayed.moves.size() % 2 == 0), true, place);
    }
    // Points and their order must both match. The stored game is returned, as the replayed copy
    // has lost its pending request.
    JunqiRules::ensure(replayed.winningLine == stored.winningLine, "当前不能落子。");
    return stored;
}

QJsonValue GomokuGame::toJson() const
{
    return Json::ObjectWriter()
        .set("id", id)
        .set("created", created)
        .set("guestIsBlack", guestIsBlack)
        .set("moves", moves)
        .set("winningLine", winningLine)
        .setOptional("pending", pending)
        .object();
}

} // namespace kivora
