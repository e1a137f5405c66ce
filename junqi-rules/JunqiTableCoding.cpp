// JSON of the Junqi table, its game and frames, and the checks a stored game must pass.

#include "junqi-rules/JunqiTable.h"

namespace kivora::JunqiRules {

namespace {

JsonValue junqiSidesToJson(const std::vector<Side> &sides)
{
    JsonValue::Array array;
    for (const Side side : sides)
        array.push_back(kivora::rawValue(side));
    return array;
}

std::vector<Side> junqiSidesFromJson(const JsonValue &json)
{
    if (!json.isArray())
        throw JsonDecodingError("Expected an array of sides.");
    std::vector<Side> sides;
    for (const JsonValue &element : json.toArray())
        sides.push_back(sideFromJson(element));
    return sides;
}

std::vector<std::string> junqiTextsFromJson(const JsonValue &json)
{
    if (!json.isArray())
        throw JsonDecodingError("Expected an array of texts.");
    std::vector<std::string> texts;
    for (const JsonValue &element : json.toArray())
        texts.push_back(JsonMembers::stringOf(element, "log"));
    return texts;
}

// Pieces that never move keep to the places a layout may give them, and no side has more
// pieces of a kind than it lays out.
bool junqiPiecesPossible(const Board &board)
{
    // Only an upper limit applies, because captures lower the numbers in play; isValidLayout asks
    // for the exact ones. A fourth blue mine raises its count to 4, over the 3 of countOf, and the
    // board is refused. Bombs aren't checked for place, since they can move off their starting
    // slots.
    std::map<std::pair<Side, Kind>, int> counts;
    for (const auto &[position, piece] : board) {
        if (++counts[{piece.side, piece.kind}] > countOf(piece.kind))
            return false;
        const int own = Rules::ownIndex(position, piece.side);
        if (piece.kind == Kind::flag && !Rules::headquarters().contains(position))
            return false;
        if (piece.kind == Kind::mine && (own < 0 || own > 9))
            return false;
    }
    return true;
}

} // namespace

Frame Frame::fromJson(const JsonValue &json)
{
    const JsonMembers members(json);
    Frame frame;
    frame.board = boardFromJson(members.required("board"));
    frame.turn = sideFromJson(members.required("turn"));
    frame.label = members.requiredString("label");
    // The initial frame has no move, so from, to and commanderFallen may be absent.
    if (const std::optional<int64_t> from = members.optionalInteger("from"))
        frame.from = int(*from);
    if (const std::optional<int64_t> to = members.optionalInteger("to"))
        frame.to = int(*to);
    frame.commanderFallen = members.optionalBool("commanderFallen");
    return frame;
}

JsonValue Frame::toJson() const
{
    JsonValue::Object object{{"board", boardToJson(board)}, {"turn", kivora::rawValue(turn)}, {"label", label}};
    if (from)
        object["from"] = *from;
    if (to)
        object["to"] = *to;
    // Tests for presence, not for the value: false is written too, so it reads back as false and
    // not as absent.
    if (commanderFallen)
        object["commanderFallen"] = *commanderFallen;
    return object;
}

// Starts from a default Game, replaces its contents and validates last, since the checks compare
// fields with each other. A value of the wrong type throws JsonDecodingError while reading; a
// record that breaks the rules is refused by validate.
Game Game::fromJson(const JsonValue &json)
{
    const JsonMembers members(json);
    Game game;
    game.id = members.requiredString("id");
    game.created = members.requiredString("created");
    game.phase = members.requiredString("phase");
    game.board = boardFromJson(members.required("board"));
    const JsonValue &ready = members.required("ready");
    if (!ready.isObject())
        throw JsonDecodingError("Expected the ready marks.");
    // The default Game already has both marks. Without clear, a record lacking "blue" would keep
    // the default one and pass the check for two keys.
    game.ready.clear();
    for (const auto &[key, value] : ready.toObject()) {
        if (!value.isBool())
            throw JsonDecodingError("Expected a Boolean ready mark.");
        game.ready[key] = value.toBool();
    }
    game.first = sideFromJson(members.required("first"));
    game.turn = sideFromJson(members.required("turn"));
    game.revealed = junqiSidesFromJson(members.required("revealed"));
    const JsonValue &frames = members.required("frames");
    if (!frames.isArray())
        throw JsonDecodingError("Expected the frames.");
    for (const JsonValue &frame : frames.toArray())
        game.frames.push_back(Frame::fromJson(frame));
    game.log = junqiTextsFromJson(members.required("log"));
    game.again = junqiSidesFromJson(members.required("again"));
    game.winner = members.optionalString("winner");
    game.reason = members.optionalString("reason");
    // Without the key no request is open; with it, both kind and side are required.
    if (const JsonValue *pending = members.find("pending")) {
        const JsonMembers request(*pending);
        game.pending = Pending{request.requiredString("kind"), sideFromJson(request.required("side"))};
    }
    game.validate();
    return game;
}

// Once play has begun, the record is replayed: the first frame must be a legal layout for both
// sides, and each later one must follow from the frame before it by Rules::move. As the last frame
// must match the current board and turn, the current position is one that play can reach.
void Game::validate() const
{
    const bool knownPhase = phase == "setup" || phase == "playing" || phase == "finished";
    const bool readyMarks = ready.size() == 2 && ready.contains("red") && ready.contains("blue");
    const bool pendingKnown = !pending || pending->kind == "undo" || pending->kind == "restart";
    ensure(knownPhase && readyMarks && pendingKnown && junqiPiecesPossible(board), "请检查布局");
    // A finished game must have both winner and reason, and a game in another phase must not have
    // both.
    ensure((phase == "finished") == (winner.has_value() && reason.has_value()), "请检查布局");
    if (winner)
        ensure(sideFromRaw(*winner).has_value(), "请检查布局");
    // applyReady stores the first frame when play begins, so a game in setup has none, and both
    // layouts must be complete.
    if (phase == "setup") {
        ensure(frames.empty() && Rules::isValidLayout(board, Side::red) && Rules::isValidLayout(board, Side::blue),
               "请检查布局");
        return;
    }
    // The emptiness test comes first because back() on an empty vector is undefined. applyReady,
    // applyMove and an accepted undo all leave the last frame equal to the current board and turn.
    ensure(!frames.empty() && frames.back().board == board && frames.back().turn == turn, "请检查布局");
    const Frame &initial = frames.front();
    ensure(initial.turn == first && !initial.from && !initial.to && Rules::isValidLayout(initial.board, Side::red)
               && Rules::isValidLayout(initial.board, Side::blue),
           "请检查布局");
    // Every later frame must be the rules' outcome of its move, made by the side whose turn it was.
    for (size_t index = 1; index < frames.size(); ++index) {
        const Frame &before = frames[index - 1];
        const Frame &frame = frames[index];
        // The turns must alternate: with red first, three frames read red, blue, red.
        ensure(frame.from && frame.to && frame.turn == opponentOf(before.turn), "这一步走不到，请选择亮起的位置");
        const auto mover = before.board.find(*frame.from);
        // Rules::move doesn't look at whose turn it is, so the mover's side is checked here.
        ensure(mover != before.board.end() && mover->second.side == before.turn, "这一步走不到，请选择亮起的位置");
        const Rules::MoveOutcome outcome = Rules::move(before.board, *frame.from, *frame.to);
        // An illegal step already throws in move. Comparing the whole board also catches a wrong
        // result, such as a beaten piece left standing.
        ensure(outcome.board == frame.board, "这一步走不到，请选择亮起的位置");
        const bool lastFrame = index + 1 == frames.size();
        // Taking the flag ends the game, so it may occur only in the last frame of a finished one.
        // A finished game needn't contain it, as a side also loses when it has no legal move.
        ensure(!outcome.tookFlag || (lastFrame && phase == "finished"), "这一步走不到，请选择亮起的位置");
    }
}

JsonValue Game::toJson() const
{
    JsonValue::Object readyMarks;
    for (const auto &[key, value] : ready)
        readyMarks[key] = value;
    JsonValue::Array logLines(log.begin(), log.end());
    JsonValue::Object object{
        {"id", id},
        {"created", created},
        {"phase", phase},
        {"board", boardToJson(board)},
        {"ready", readyMarks},
        {"first", kivora::rawValue(first)},
        {"turn", kivora::rawValue(turn)},
        {"revealed", junqiSidesToJson(revealed)},
        {"frames", JSON::encode(frames)},
        {"log", logLines},
        {"again", junqiSidesToJson(again)},
    };
    // Empty optional fields are left out, which matches the optional reads in fromJson.
    if (winner)
        object["winner"] = *winner;
    if (reason)
        object["reason"] = *reason;
    if (pending)
        object["pending"] = JsonValue::Object{{"kind", pending->kind}, {"side", kivora::rawValue(pending->side)}};
    return object;
}

Table Table::fromJson(const JsonValue &json)
{
    const JsonMembers members(json);
    Table table;
    table.version = members.requiredInteger("version");
    const std::vector<Side> seats = junqiSidesFromJson(members.required("seats"));
    // The set drops a side that is listed twice.
    table.seats = std::set<Side>(seats.begin(), seats.end());
    table.game = Game::fromJson(members.required("game"));
    return table;
}

// Writes the full state, with the kinds of both sides and all frames, unlike view, which leaves
// out the kinds its viewer may not see.
JsonValue Table::toJson() const
{
    return JsonValue::Object{{"version", version},
                             {"seats", junqiSidesToJson(std::vector<Side>(seats.begin(), seats.end()))},
                             {"game", game.toJson()}};
}

} // namespace kivora::JunqiRules
