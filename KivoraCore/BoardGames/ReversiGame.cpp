/*
 * Runs a reversi game from its move list alone: the board is not stored but replayed from the
 * opening whenever it is needed. flips finds the discs a move turns, and settle uses it to decide
 * whose turn it is, which also covers passes and the end of the game. apply checks a command
 * against the replayed position and then appends a move or hands the request on. winner, result
 * and pageState read the same replay, while fromJson repeats the rule checks on stored moves
 * before a game is accepted.
 */
#include "KivoraCore/BoardGames/ReversiGame.h"

#include "KivoraCore/Foundation/UuidText.h"
#include "junqi-rules/GameError.h"

namespace kivora {

namespace {

QString reversiColorWord(ReversiGame::Color color)
{
    return color == ReversiGame::Color::black ? QStringLiteral("black") : QStringLiteral("white");
}

} // namespace

ReversiGame ReversiGame::create()
{
    ReversiGame game;
    game.id = QUuid::createUuid();
    game.created = Date::now();
    return game;
}

ReversiGame::Cells ReversiGame::opening()
{
    Cells cells{};
    cells[27] = Color::white;
    cells[36] = Color::white;
    cells[28] = Color::black;
    cells[35] = Color::black;
    return cells;
}

// Walks outward from the point in eight directions and keeps a run of opposing discs only if a
// disc of the same colour closes it. An empty result also stands for an illegal move, such as a
// point off the board or an occupied one. In the opening, black on 19 meets white on 27 and black
// on 35, so it turns 27.
std::vector<int> ReversiGame::flips(int point, Color color, const Cells &cells)
{
    if (point < 0 || point >= 64 || cells[point])
        return {};
    constexpr int directions[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
    std::vector<int> turned;
    const int row = point / 8;
    const int column = point % 8;
    for (const auto &direction : directions) {
        std::vector<int> line;
        int r = row + direction[0];
        int c = column + direction[1];
        // Row and column are checked separately, so a run can't wrap from one edge to the next
        // row. An empty cell equals neither colour and ends the run.
        while (r >= 0 && r < 8 && c >= 0 && c < 8 && cells[r * 8 + c] == other(color)) {
            line.push_back(r * 8 + c);
            r += direction[0];
            c += direction[1];
        }
        // The run may have stopped at the edge or on an empty cell, so the bounds are tested again
        // before the closing disc is read.
        if (!line.empty() && r >= 0 && r < 8 && c >= 0 && c < 8 && cells[r * 8 + c] == color)
            turned.insert(turned.end(), line.begin(), line.end());
    }
    return turned;
}

// Tries the due colour first and the other one second. If white is due but has no legal point
// while black has one, the turn goes to black, and if neither has one the turn is empty and the
// game is over.
ReversiGame::Position ReversiGame::settle(const Cells &cells, Color due)
{
    for (const Color color : {due, other(due)}) {
        std::vector<int> legal;
        for (int point = 0; point < 64; ++point) {
            if (!flips(point, color, cells).empty())
                legal.push_back(point);
        }
        if (!legal.empty())
            return Position{cells, color, legal};
    }
    return Position{cells, std::nullopt, {}};
}

// Trusts the recorded flips and does not work them out again, so each entry in moves must have
// been checked by apply or fromJson.
ReversiGame::Position ReversiGame::position() const
{
    Cells cells = opening();
    for (const Move &move : moves) {
        cells[move.point] = move.color;
        for (const int flipped : move.flips)
            cells[flipped] = move.color;
    }
    // Black is due on an empty record and after a white move. This is only a first guess, since
    // settle gives the turn back if that colour must pass.
    const Color due = !moves.empty() && moves.back().color == Color::black ? Color::white : Color::black;
    return settle(cells, due);
}

void ReversiGame::apply(bool guest, bool opponentSeated, const Command &command)
{
    JunqiRules::ensure(opponentSeated, "请等待对方入座。");
    const Position current = position();
    // Anything but a placement is handled before the turn checks, so a player can send a request
    // while the other is due. Undo needs a recorded move and a game still running.
    if (command.type != "place") {
        const bool canUndo = current.turn.has_value() && !moves.empty();
        // The callback builds the following game, with a new id, no moves and the colours swapped
        // between the seats.
        applyBoardRequest(*this, command, guest, canUndo, [this] {
            ReversiGame next = create();
            next.guestIsBlack = !guestIsBlack;
            return next;
        });
        return;
    }
    // This must come before the next check, which reads the turn's value. A pending request blocks
    // placements until it is gone.
    JunqiRules::ensure(current.turn.has_value() && !pending, "当前不能落子。");
    JunqiRules::ensure(*current.turn == colorOf(guest), "请等待轮到你落子。");
    JunqiRules::ensure(command.to && *command.to >= 0 && *command.to < 64, "请选择棋盘上的格子。");
    const int point = int(*command.to);
    std::vector<int> turned = flips(point, *current.turn, current.cells);
    JunqiRules::ensure(!turned.empty(), "请落在能夹住对方棋子的空格。");
    // The record changes only after every check has passed, so a refused placement leaves the game
    // as it was.
    moves.push_back(Move{point, *current.turn, std::move(turned)});
}

// Empty means either a running game or a draw, so callers must look at the turn to tell them
// apart, as result and pageState do.
std::optional<ReversiGame::Color> ReversiGame::winner() const
{
    const Position current = position();
    if (current.turn)
        return std::nullopt;
    int black = 0;
    int white = 0;
    for (const std::optional<Color> &cell : current.cells) {
        black += cell == Color::black;
        white += cell == Color::white;
    }
    if (black == white)
        return std::nullopt;
    return black > white ? Color::black : Color::white;
}

std::optional<QString> ReversiGame::result() const
{
    if (position().turn)
        return std::nullopt;
    const std::optional<Color> won = winner();
    if (!won)
        return QStringLiteral("和棋");
    return *won == Color::black ? QStringLiteral("黑方获胜") : QStringLiteral("白方获胜");
}

QJsonObject ReversiGame::pageState(bool guest, bool opponentSeated) const
{
    const Position current = position();
    QJsonArray openingCells;
    for (const std::optional<Color> &cell : opening())
        openingCells.append(cell ? QJsonValue(reversiColorWord(*cell)) : QJsonValue(QJsonValue::Null));
    QJsonObject game{
        {"id", uuidText(id)},
        {"size", 8},
        {"opening", openingCells},
        {"moves", Json::encode(moves)},
        {"legal", Json::encode(current.legal)},
        {"phase", !current.turn ? "finished" : opponentSeated ? "playing" : "waiting"},
    };
    if (current.turn) {
        game.insert("turn", reversiColorWord(*current.turn));
    } else {
        // Reading the value is allowed here because result is empty only while someone has the
        // turn.
        game.insert("result", *result());
        const std::optional<Color> won = winner();
        game.insert("winner", won ? reversiColorWord(*won) : QStringLiteral("draw"));
    }
    if (pending)
        game.insert("pending", QJsonObject{{"kind", pending->kindWord()}, {"side", reversiColorWord(colorOf(pending->guest))}});
    return QJsonObject{{"you", reversiColorWord(colorOf(guest))}, {"game", game}};
}

ReversiGame::Move ReversiGame::Move::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<int>("point"), json.required<Color>("color"), json.required<std::vector<int>>("flips")};
}

QJsonValue ReversiGame::Move::toJson() const
{
    return Json::ObjectWriter().set("point", point).set("color", color).set("flips", flips).object();
}

ReversiGame ReversiGame::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    ReversiGame game;
    game.id = json.required<QUuid>("id");
    game.created = json.required<Date>("created");
    game.guestIsBlack = json.required<bool>("guestIsBlack");
    game.moves = json.required<std::vector<Move>>("moves");
    game.pending = json.optional<BoardRequest>("pending");

    Position current = settle(opening(), Color::black);
    for (const Move &move : game.moves) {
        // The flips must match in order as well as content, since the lists are compared element
        // by element. Once the game is over the turn is empty and equals no colour, so further
        // moves are refused.
        const bool legal = current.turn == move.color && move.point >= 0 && move.point < 64
            && flips(move.point, move.color, current.cells) == move.flips;
        JunqiRules::ensure(legal, "请落在能夹住对方棋子的空格。");
        Cells cells = current.cells;
        cells[move.point] = move.color;
        for (const int flipped : move.flips)
            cells[flipped] = move.color;
        // Settling after each move lets the record hold two moves in a row by one colour when the
        // other had to pass.
        current = settle(cells, other(move.color));
    }
    return game;
}

QJsonValue ReversiGame::toJson() const
{
    return Json::ObjectWriter()
        .set("id", id)
        .set("created", created)
        .set("guestIsBlack", guestIsBlack)
        .set("moves", moves)
        .setOptional("pending", pending)
        .object();
}

} // namespace kivora
