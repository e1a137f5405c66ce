// What one side of a Junqi table may see: the other side's kinds stay hidden until the end.

#include "junqi-rules/JunqiTable.h"

#include <algorithm>

namespace kivora::JunqiRules {

namespace {

// A kind is shown for the viewer's own pieces, for all pieces once the game is finished, and for
// the flag of a side listed in revealed, which applyMove fills when a marshal falls.
bool junqiKindVisible(const Game &game, const Piece &piece, Side viewer)
{
    if (game.phase == "finished" || piece.side == viewer)
        return true;
    return piece.kind == Kind::flag
        && std::find(game.revealed.begin(), game.revealed.end(), piece.side) != game.revealed.end();
}

// The kind of one of the viewer's pieces that the last move removed, if any.
std::optional<Kind> junqiOwnCasualty(const Frame &before, const Frame &last, Side viewer)
{
    // Needs last.from and last.to to be set, which view checks before calling. If the viewer's
    // piece stands on the target after the move, it moved there, won or held its place, so the
    // viewer lost nothing.
    const auto standing = last.board.find(*last.to);
    if (standing != last.board.end() && standing->second.side == viewer)
        return std::nullopt;
    // The viewer's lost piece was on the target if it was defending and on the start if it was
    // attacking. An engineer lost in an attack is thus found at from.
    for (const int position : {*last.to, *last.from}) {
        const auto piece = before.board.find(position);
        if (piece != before.board.end() && piece->second.side == viewer)
            return piece->second.kind;
    }
    return std::nullopt;
}

} // namespace

JsonValue Table::view(Side viewer) const
{
    const bool showLegal = game.phase == "playing" && game.turn == viewer && !game.pending;
    JsonValue::Object board;
    JsonValue::Object legal;
    for (const auto &[position, piece] : game.board) {
        JsonValue::Object cell{{"side", kivora::rawValue(piece.side)}};
        // A hidden piece keeps its side but gets no kind key.
        if (junqiKindVisible(game, piece, viewer))
            cell["kind"] = JunqiRules::rawValue(piece.kind);
        board[std::to_string(position)] = cell;
        if (showLegal && piece.side == viewer) {
            JsonValue::Array targets;
            // destinations reads the mover's kind but only the side of other pieces, so the list
            // gives away no hidden kind. A piece that can't move gets an empty array.
            for (const int target : Rules::destinations(game.board, position))
                targets.push_back(target);
            legal[std::to_string(position)] = targets;
        }
    }
    JsonValue::Object readyMarks;
    for (const auto &[key, value] : game.ready)
        readyMarks[key] = value;
    JsonValue::Array again;
    for (const Side side : game.again)
        again.push_back(kivora::rawValue(side));
    JsonValue::Object gameObject{
        {"id", game.id},
        {"phase", game.phase},
        {"board", board},
        {"ready", readyMarks},
        {"turn", kivora::rawValue(game.turn)},
        {"log", JsonValue::Array(game.log.begin(), game.log.end())},
        {"again", again},
    };
    if (game.winner)
        gameObject["winner"] = *game.winner;
    if (game.reason)
        gameObject["reason"] = *game.reason;
    if (game.pending)
        gameObject["pending"] = JsonValue::Object{{"kind", game.pending->kind}, {"side", kivora::rawValue(game.pending->side)}};
    // The first frame is the initial layout and records no move, so a last move needs at least two
    // frames. The frame before it supplies the casualty's kind. Only this summary is sent, as the
    // frames themselves hold the kinds of both sides.
    if (game.frames.size() >= 2 && game.frames.back().from && game.frames.back().to) {
        const Frame &last = game.frames.back();
        JsonValue::Object lastMove{{"from", *last.from}, {"to", *last.to},
                                   {"commanderFallen", last.commanderFallen.value_or(false)}};
        if (const std::optional<Kind> casualty = junqiOwnCasualty(game.frames[game.frames.size() - 2], last, viewer))
            lastMove["ownCasualty"] = JunqiRules::rawValue(*casualty);
        gameObject["last"] = lastMove;
    }
    return JsonValue::Object{
        {"version", version},
        {"game", gameObject},
        {"seats", JsonValue::Object{{"red", seats.contains(Side::red)}, {"blue", seats.contains(Side::blue)}}},
        {"legal", legal},
        {"you", kivora::rawValue(viewer)},
    };
}

} // namespace kivora::JunqiRules
