/*
 * Saves and loads the puzzle variant as one named case. Reading goes from the name to the puzzle
 * type, and writing goes from the variant's index to the name. Both lists have to agree with the
 * order of the variant's alternatives.
 */
#include "KivoraCore/Puzzles/LogicPuzzleState.h"

#include "KivoraCore/Foundation/JsonEnumCase.h"

namespace kivora {

namespace {

template <class Puzzle>
Json::Case<LogicPuzzleState> logicCase(std::string_view name)
{
    // The template argument decides which alternative the variant takes, so each name must be
    // paired with its own puzzle type.
    return {name, [](const Json::ObjectReader &payload) { return LogicPuzzleState{payload.required<Puzzle>("_0")}; }};
}

} // namespace

LogicPuzzleState LogicPuzzleState::fromJson(const QJsonValue &value)
{
    return Json::decodeCase<LogicPuzzleState>(value, {
                                                         logicCase<SeatingPuzzle>("seating"),
                                                         logicCase<MirrorPuzzle>("mirrors"),
                                                         logicCase<FruitCode>("codeBreaker"),
                                                         logicCase<NonogramPuzzle>("nonogram"),
                                                     });
}

QJsonValue LogicPuzzleState::toJson() const
{
    // Indexed by the active alternative: a FruitCode has index 2 and is written as "codeBreaker".
    static constexpr std::array<const char *, 4> names{"seating", "mirrors", "codeBreaker", "nonogram"};
    return std::visit(
        [&](const auto &inner) {
            return Json::encodeCase(QLatin1String(names[puzzle.index()]), Json::ObjectWriter().set("_0", inner));
        },
        puzzle);
}

} // namespace kivora
