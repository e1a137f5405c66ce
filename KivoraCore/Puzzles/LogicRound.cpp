/*
 * Runs one round of a logic puzzle: it creates the puzzle for a level, applies moves, tests for a
 * win and converts the round to and from JSON. Both apply and isSolved pick their rules by the
 * puzzle type held in the state, then fetch the level's layout from the tables when they need it.
 * The layout itself is not saved, only the level number, so fromJson checks that number and the
 * puzzle's size before a round is handed out.
 */
#include "KivoraCore/Puzzles/LogicRound.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Puzzles/MirrorLayout.h"
#include "KivoraCore/Puzzles/NonogramLayout.h"
#include "KivoraCore/Puzzles/SeatLayout.h"

namespace kivora {

namespace {

using Move = LogicMove::Kind;

// Levels count from 1 and the table from 0, so level 12 reads index 11. The level must already lie
// within the table; the same holds for the two lookups below.
const SeatLayout &seatLevel(const LogicRound &round)
{
    return SeatLayout::levels(round.difficulty)[round.level - 1];
}

const MirrorLayout &mirrorLevel(const LogicRound &round)
{
    return MirrorLayout::levels(round.difficulty)[round.level - 1];
}

const NonogramLayout &nonogramLevel(const LogicRound &round)
{
    return NonogramLayout::levels(round.difficulty)[round.level - 1];
}

bool applySeating(SeatingPuzzle &puzzle, const LogicMove &move, const SeatLayout &layout)
{
    if (move.kind == Move::seat)
        return puzzle.seat(move.index, move.position, layout.animals);
    // The check is accepted once, and only when no seat is still std::nullopt.
    if (move.kind != Move::checkSeats || puzzle.checked || puzzle.seats.contains(std::nullopt))
        return false;
    puzzle.checked = true;
    return true;
}

bool applyMirrors(MirrorPuzzle &puzzle, const LogicMove &move, const MirrorLayout &layout)
{
    if (move.kind == Move::rotate) {
        // Refuses floor, walls, splitters and cells outside the grid, so moves put only turnable
        // mirrors into flipped.
        if (!layout.canRotate(move.index))
            return false;
        // remove returns false when the mirror was not turned, which makes the move a toggle:
        // rotating tile 4 adds it, and rotating it again takes it out.
        if (!puzzle.flipped.remove(move.index))
            puzzle.flipped.insert(move.index);
        // Turning a mirror puts the light out, so a win always needs a new light move after the
        // last turn.
        puzzle.lightOn = false;
        return true;
    }
    if (move.kind != Move::light || puzzle.lightOn)
        return false;
    puzzle.lightOn = true;
    return true;
}

bool applyFruitCode(FruitCode &code, const LogicMove &move)
{
    if (move.kind == Move::fruit)
        return code.setFruit(move.fruitValue, move.index);
    // The kind is tested first, so a move of another puzzle never submits a guess.
    return move.kind == Move::guess && code.submitGuess();
}

bool applyNonogram(NonogramPuzzle &puzzle, const LogicMove &move)
{
    if (move.kind == Move::weave)
        return puzzle.paint(move.cells, move.mark);
    return move.kind == Move::undoWeave && puzzle.undo();
}

/// Whether a decoded puzzle fits its level, so that moves and the solved test stay inside it.
bool fitsLevel(const LogicRound &round)
{
    if (const auto *seating = std::get_if<SeatingPuzzle>(&round.state.puzzle))
        return seating->seats.size() == seatLevel(round).animals.size();
    // A nonogram of size 5 must hold 25 cells.
    if (const auto *nonogram = std::get_if<NonogramPuzzle>(&round.state.puzzle)) {
        const int size = nonogramLevel(round).size;
        return nonogram->cells.size() == size * size;
    }
    return true;
}

} // namespace

LogicRound::LogicRound(LogicGameKind kind, ComputerDifficulty difficulty, int level,
                       const std::optional<QList<int>> &avoiding)
    : id(QUuid::createUuid()), kind(kind), difficulty(difficulty), level(level)
{
    // The members in the initializer list are set before this body runs, so the lookups can read
    // difficulty and level from *this. The prize stays empty and the revision 0.
    switch (kind.value()) {
    case LogicGameKind::seating:
        state.puzzle = SeatingPuzzle::fresh(seatLevel(*this));
        break;
    case LogicGameKind::mirrors:
        state.puzzle = MirrorPuzzle{};
        break;
    case LogicGameKind::codeBreaker:
        state.puzzle = FruitCode::random(difficulty, avoiding);
        break;
    case LogicGameKind::nonogram:
        state.puzzle = NonogramPuzzle::fresh(nonogramLevel(*this).size);
        break;
    }
}

QString LogicRound::storageKey(LogicGameKind kind, ComputerDifficulty difficulty, int level)
{
    return QStringLiteral("logic.") + kind.rawValue() + u'.' + Json::encode(difficulty).toString() + u'.'
        + QString::number(level);
}

bool LogicRound::apply(const LogicMove &move)
{
    // Handled before the prize test, so a settled round can still be restarted. The whole round is
    // replaced, with a new id, no prize and revision 0. A fruit code passes on its old answer as
    // the one to avoid.
    if (move.kind == Move::restart) {
        const auto *code = std::get_if<FruitCode>(&state.puzzle);
        *this = LogicRound(kind, difficulty, level, code ? std::optional(code->answer) : std::nullopt);
        return true;
    }
    if (prize)
        return false;
    // Each helper returns false for move kinds it does not know, which is how a move meant for
    // another puzzle is refused.
    if (auto *seating = std::get_if<SeatingPuzzle>(&state.puzzle))
        return applySeating(*seating, move, seatLevel(*this));
    if (auto *mirrors = std::get_if<MirrorPuzzle>(&state.puzzle))
        return applyMirrors(*mirrors, move, mirrorLevel(*this));
    if (auto *code = std::get_if<FruitCode>(&state.puzzle))
        return applyFruitCode(*code, move);
    // The three tests above leave only the nonogram, so std::get finds its alternative.
    return applyNonogram(std::get<NonogramPuzzle>(state.puzzle), move);
}

bool LogicRound::isSolved() const
{
    if (const auto *seating = std::get_if<SeatingPuzzle>(&state.puzzle))
        return seating->checked && seating->isSolved(seatLevel(*this));
    if (const auto *mirrors = std::get_if<MirrorPuzzle>(&state.puzzle)) {
        const MirrorLayout &layout = mirrorLevel(*this);
        // The beam is traced afresh from the turned mirrors, and the lit stars must equal the full
        // goal set. On the first low level the lamp at cell 0 shines down onto mirror 4. Unturned,
        // it sends the light left out of the grid; turned, it sends it right through cell 5 to the
        // only star, cell 6.
        return mirrors->lightOn && layout.trace(mirrors->flipped).litStars == layout.goals;
    }
    if (const auto *code = std::get_if<FruitCode>(&state.puzzle))
        return code->isWon();
    return std::get<NonogramPuzzle>(state.puzzle).isSolved(nonogramLevel(*this).pattern);
}

LogicRound LogicRound::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    LogicRound round;
    round.id = json.required<QUuid>("id");
    round.kind = json.required<LogicGameKind>("kind");
    round.difficulty = json.required<ComputerDifficulty>("difficulty");
    round.level = json.required<int>("level");
    round.state = json.required<LogicPuzzleState>("state");
    round.prize = json.optional<GameRewardResult>("prize");
    round.revision = json.required<int>("revision");
    // This comes before fitsLevel, which uses the level as a table index. Mirrors at low have 5
    // levels, so 0 and 6 both throw.
    if (round.level < 1 || round.level > round.kind.levelCount(round.difficulty))
        throw DecodingError(json.path(), QStringLiteral("关卡编号无效。"));
    // Comparing the two numbers relies on the variant and LogicGameKind sharing one order. A
    // mismatch stops the test before fitsLevel, which would otherwise look in the table of a kind
    // whose level range was not checked.
    if (int(round.state.puzzle.index()) != int(round.kind.value()) || !fitsLevel(round))
        throw DecodingError(json.path(), QStringLiteral("存档的谜题与关卡不符。"));
    return round;
}

QJsonValue LogicRound::toJson() const
{
    return Json::ObjectWriter()
        .set("id", id)
        .set("kind", kind)
        .set("difficulty", difficulty)
        .set("level", level)
        .set("state", state)
        .setOptional("prize", prize)
        .set("revision", revision)
        .object();
}

} // namespace kivora
