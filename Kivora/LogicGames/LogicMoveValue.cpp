/*
 * Builds the core's moves from the plain numbers QML passes and wraps each as a value; nothing is
 * played or checked against a round here.
 */
#include "Kivora/LogicGames/LogicMoveValue.h"

namespace kivora {

// The last case stands for the whole list: one added or dropped before it in either enum shifts
// its number and stops the build.
static_assert(int(LogicMove::Kind::restart) == LogicMoves::Restart, "QML names the move kinds in the core's order");
static_assert(int(NonogramMark::cross) == LogicMoves::Cross, "QML names the marks in the core's order");

LogicMoveValue LogicMoves::seat(int animal, int position)
{
    return LogicMoveValue(LogicMove::seat(animal, position));
}

LogicMoveValue LogicMoves::rotate(int tile)
{
    return LogicMoveValue(LogicMove::rotate(tile));
}

LogicMoveValue LogicMoves::fruit(int fruit, int position)
{
    // The core marks an emptied slot with nullopt, and every negative number is turned into it,
    // not just -1.
    return LogicMoveValue(LogicMove::fruit(fruit < 0 ? std::nullopt : std::optional<int>(fruit), position));
}

LogicMoveValue LogicMoves::weave(const QList<int> &cells, int mark)
{
    // Clamped before the cast, so 7 becomes Cross (2) and -1 becomes Blank (0).
    return LogicMoveValue(LogicMove::weave(cells, NonogramMark(qBound(0, mark, int(NonogramMark::cross)))));
}

LogicMoveValue LogicMoves::checkSeats()
{
    return LogicMoveValue(LogicMove::checkSeats());
}

LogicMoveValue LogicMoves::light()
{
    return LogicMoveValue(LogicMove::light());
}

LogicMoveValue LogicMoves::guess()
{
    return LogicMoveValue(LogicMove::guess());
}

LogicMoveValue LogicMoves::undoWeave()
{
    return LogicMoveValue(LogicMove::undoWeave());
}

LogicMoveValue LogicMoves::restart()
{
    return LogicMoveValue(LogicMove::restart());
}

} // namespace kivora
