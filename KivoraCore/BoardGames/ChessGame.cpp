/*
 * Keeps a game as its list of moves and derives the board from it by replaying from the opening.
 * apply() looks a move command up among the legal moves of the replayed position, appends the
 * match and lets outcome() decide whether the game has ended. Every other command goes to the
 * shared undo and restart handling. Decoding walks the stored moves through the same legality and
 * outcome checks, so a change to a rule or to a verdict also decides which stored games still
 * load.
 */
#include "KivoraCore/BoardGames/ChessGame.h"

#include "KivoraCore/Foundation/UuidText.h"
#include "junqi-rules/GameError.h"

namespace kivora {

namespace {

QString chessSideWord(ChessSide side)
{
    return side == ChessSide::first ? QStringLiteral("first") : QStringLiteral("second");
}

// Both sides must agree on promotion: a move that promotes needs the role named in the command,
// and a move that does not promote refuses a command that names one. Roles are compared by their
// JSON text.
bool promotionMatches(const ChessMove &move, const Command &command)
{
    if (!move.promotion)
        return !command.promotion.has_value();
    if (!command.promotion)
        return false;
    const QJsonValue role = Json::encode(*move.promotion);
    return role.toString().toStdString() == *command.promotion;
}

// Two positions are the same for repetition when side to move, cells, castling rights and a
// usable en passant cell agree.
bool samePositionForRepetition(const ChessPosition &a, const ChessPosition &b)
{
    // quietPlies is left out on purpose of the comparison: it grows with each quiet move, so with
    // it no two positions of one history would match.
    return a.turn == b.turn && a.cells == b.cells && a.castleMask == b.castleMask
        && ChessPosition::liveEnPassant(a) == ChessPosition::liveEnPassant(b);
}

} // namespace

ChessGame ChessGame::create(ChessVariant variant)
{
    ChessGame game;
    game.variant = variant;
    game.id = QUuid::createUuid();
    game.created = Date::now();
    return game;
}

ChessPosition ChessGame::replay() const
{
    ChessPosition position = ChessPosition::opening(variant);
    for (const ChessMove &move : moves)
        position = position.after(move);
    return position;
}

QString ChessGame::illegalMoveMessage() const
{
    return variant == ChessVariant::chess ? QStringLiteral("请选择合法走法，兵到底线时还需选择升变棋子。")
                                          : QStringLiteral("请选择己方棋子和合法落点。");
}

void ChessGame::apply(bool guest, bool opponentSeated, const Command &command)
{
    JunqiRules::ensure(opponentSeated, "请等待对方入座。");
    if (command.type != "move") {
        // Undo needs an unfinished game with a move to take back; restart stays possible after the
        // end.
        const bool canUndo = !result && !moves.empty();
        // The new game swaps who plays first and starts without moves, result or request.
        applyBoardRequest(*this, command, guest, canUndo, [this] {
            ChessGame next = create(variant);
            next.guestFirst = !guestFirst;
            return next;
        });
        return;
    }
    // An open request blocks moves, so an accepted undo takes back the move that was last when it
    // was asked.
    JunqiRules::ensure(!result && !pending, "当前不能走棋。");
    const ChessPosition position = replay();
    JunqiRules::ensure(position.turn == sideOf(guest), "请等待轮到你走棋。");
    std::optional<ChessMove> matched;
    // A command without both cells falls through to the same refusal as an illegal move. So does a
    // pawn reaching the last row without a promotion role, since each legal move there carries
    // one.
    if (command.from && command.to) {
        for (const ChessMove &move : position.legalMoves()) {
            if (move.from == *command.from && move.to == *command.to && promotionMatches(move, command)) {
                matched = move;
                break;
            }
        }
    }
    if (!matched)
        throw GameError(illegalMoveMessage().toStdString());
    // The generator's move is stored, not the command's cells, because it also carries the en
    // passant and castling cells that after() needs. It must be appended before outcome() runs, as
    // the repetition check replays `moves`.
    moves.push_back(*matched);
    const std::optional<Verdict> verdict = outcome(position.after(*matched), *this);
    if (verdict) {
        result = verdict->text;
        winner = verdict->winner;
    }
}

// Judges the position for the side to move, so a win goes to the side that has just moved. Mate
// comes first and therefore outranks the draws below. `game.moves` must already include the move
// that led to `position`.
std::optional<ChessGame::Verdict> ChessGame::outcome(const ChessPosition &position, const ChessGame &game)
{
    const ChessSide mover = position.turn;
    const ChessSide other = otherSide(mover);
    const QString otherTitle = chessSideTitle(other, position.variant);
    const bool chess = position.variant == ChessVariant::chess;
    if (position.legalMoves(true).empty()) {
        if (ChessPosition::isInCheck(mover, position.variant, position.cells))
            return Verdict{otherTitle + QStringLiteral("将死对方，获胜"), other};
        // Having no move without being in check is a draw in chess but a loss for the stuck side
        // in xiangqi.
        if (chess)
            return Verdict{QStringLiteral("逼和，和棋"), std::nullopt};
        return Verdict{otherTitle + QStringLiteral("困毙对方，获胜"), other};
    }
    if (ChessPosition::insufficientMaterial(position.variant, position.cells))
        return Verdict{QStringLiteral("子力不足，和棋"), std::nullopt};
    // A position needs at least four plies to come back, so its third occurrence cannot come
    // before ply 8 (plies 0, 4 and 8).
    if (game.moves.size() >= 8) {
        if (std::optional<Verdict> verdict = repetitionVerdict(position, game))
            return verdict;
    }
    // The counter runs in plies: 100 are fifty moves by each side, 120 below are sixty.
    if (chess && position.quietPlies >= 100)
        return Verdict{QStringLiteral("五十回合无吃子、无兵动，和棋"), std::nullopt};
    if (!chess && position.quietPlies >= 120)
        return Verdict{QStringLiteral("六十回合未吃子，和棋"), std::nullopt};
    return std::nullopt;
}

// Rebuilds the positions from the moves and looks for a third occurrence of the last one. Chess
// then draws; xiangqi first asks whether exactly one side gave check all along, and that side
// loses.
std::optional<ChessGame::Verdict> ChessGame::repetitionVerdict(const ChessPosition &, const ChessGame &game)
{
    std::vector<ChessPosition> history{ChessPosition::opening(game.variant)};
    for (const ChessMove &move : game.moves) {
        ChessPosition next = history.back().after(move);
        // A count of zero marks a move that cannot be reversed, so no earlier position can come
        // back. The new position is pushed right after, which keeps `history` non-empty for
        // back().
        if (next.quietPlies == 0)
            history.clear();
        history.push_back(std::move(next));
    }
    const ChessPosition &current = history.back();
    std::vector<size_t> repeats;
    for (size_t index = 0; index < history.size(); ++index) {
        if (samePositionForRepetition(history[index], current))
            repeats.push_back(index);
    }
    if (repeats.size() < 3)
        return std::nullopt;
    const QString draw = QStringLiteral("三次重复局面，和棋");
    if (game.variant == ChessVariant::chess)
        return Verdict{draw, std::nullopt};
    // Covers the positions after the third-last occurrence up to now. With repeats at 0, 4 and 8
    // the window is 1 to 8.
    const size_t windowStart = repeats[repeats.size() - 3] + 1;
    std::vector<ChessSide> perpetual;
    for (const ChessSide side : {ChessSide::first, ChessSide::second}) {
        const ChessSide victim = otherSide(side);
        bool checkedThroughout = true;
        for (size_t index = windowStart; index < history.size(); ++index) {
            const ChessPosition &entry = history[index];
            // Only positions where the victim is to move count, since those directly follow a move
            // of `side`. One of them without check clears the side.
            if (entry.turn == victim && !ChessPosition::isInCheck(victim, entry.variant, entry.cells)) {
                checkedThroughout = false;
                break;
            }
        }
        if (checkedThroughout)
            perpetual.push_back(side);
    }
    // If both sides checked throughout, or neither did, the repetition is a plain draw.
    if (perpetual.size() == 1) {
        const ChessSide checker = perpetual.front();
        return Verdict{chessSideTitle(checker, game.variant) + QStringLiteral("长将判负"), otherSide(checker)};
    }
    return Verdict{draw, std::nullopt};
}

QJsonObject ChessGame::pageState(bool guest, bool opponentSeated) const
{
    const ChessPosition position = replay();
    const ChessPosition opening = ChessPosition::opening(variant);
    QJsonArray openingCells;
    for (int cell = 0; cell < opening.cellCount(); ++cell) {
        const std::optional<ChessPiece> piece = opening.cells[cell];
        openingCells.append(piece ? piece->toJson() : QJsonValue(QJsonValue::Null));
    }
    QJsonArray legal;
    if (!result) {
        for (const ChessMove &move : position.legalMoves())
            legal.append(move.toJson());
    }
    QJsonObject game{
        {"id", uuidText(id)},
        {"opening", openingCells},
        {"moves", Json::encode(moves)},
        {"legal", legal},
        {"turn", chessSideWord(position.turn)},
        {"phase", result ? "finished" : opponentSeated ? "playing" : "waiting"},
    };
    if (ChessPosition::isInCheck(position.turn, variant, position.cells)) {
        // isInCheck() also reports true for a side without a king, hence the test before the cell
        // is used.
        if (const std::optional<int> king = ChessPosition::kingSquare(position.turn, position.cells, variant))
            game.insert("checkedKing", *king);
    }
    if (result) {
        game.insert("result", *result);
        game.insert("winner", winner ? chessSideWord(*winner) : QStringLiteral("draw"));
    }
    if (pending) {
        game.insert("pending", QJsonObject{{"kind", pending->kindWord()},
                                           {"side", chessSideWord(sideOf(pending->guest))}});
    }
    return QJsonObject{{"you", chessSideWord(sideOf(guest))}, {"game", game}};
}

void ChessGame::validateReplay() const
{
    // The copy starts with no moves and no result, and gains them one by one, so outcome() sees
    // the game as it stood after each move.
    ChessGame replayed = *this;
    replayed.moves.clear();
    replayed.result.reset();
    replayed.winner.reset();
    ChessPosition position = ChessPosition::opening(variant);
    for (const ChessMove &move : moves) {
        const std::vector<ChessMove> legal = position.legalMoves();
        // A move that follows a decided result is refused as well, even if the board would allow
        // it.
        if (replayed.result || std::find(legal.begin(), legal.end(), move) == legal.end())
            throw GameError(illegalMoveMessage().toStdString());
        replayed.moves.push_back(move);
        position = position.after(move);
        if (const std::optional<Verdict> verdict = outcome(position, replayed)) {
            replayed.result = verdict->text;
            replayed.winner = verdict->winner;
        }
    }
    // The text is compared word for word, so rewording a verdict makes finished games stored with
    // the old wording fail to decode.
    if (replayed.result != result || replayed.winner != winner)
        throw GameError(illegalMoveMessage().toStdString());
}

ChessGame ChessGame::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    ChessGame game;
    game.variant = json.required<ChessVariant>("variant");
    game.id = json.required<QUuid>("id");
    game.created = json.required<Date>("created");
    game.guestFirst = json.required<bool>("guestFirst");
    game.moves = json.required<std::vector<ChessMove>>("moves");
    game.pending = json.optional<BoardRequest>("pending");
    game.winner = json.optional<ChessSide>("winner");
    game.result = json.optional<QString>("result");
    game.validateReplay();
    return game;
}

QJsonValue ChessGame::toJson() const
{
    return Json::ObjectWriter()
        .set("variant", variant)
        .set("id", id)
        .set("created", created)
        .set("guestFirst", guestFirst)
        .set("moves", moves)
        .setOptional("pending", pending)
        .setOptional("winner", winner)
        .setOptional("result", result)
        .object();
}

} // namespace kivora
