#pragma once

#include "KivoraCore/Puzzles/NonogramPuzzle.h"

#include <QList>

#include <optional>

namespace kivora {

/// One move of the child in a logic puzzle; never stored. Each kind of puzzle takes its
/// own moves; `restart` is taken by every kind.
struct LogicMove {
    enum class Kind { seat, rotate, fruit, weave, checkSeats, light, guess, undoWeave, restart };

    Kind kind = Kind::restart;
    /// `seat`: the animal; `rotate`: the tile; `fruit`: the slot.
    int index = 0;
    /// `seat`: the seat.
    int position = 0;
    /// `fruit`: the fruit, or none to empty the slot.
    std::optional<int> fruitValue;
    /// `weave`: the cells of the stroke and their mark.
    QList<int> cells;
    NonogramMark mark = NonogramMark::blank;

    static LogicMove seat(int animal, int position)
    {
        return with(Kind::seat, [&](LogicMove &m) {
            m.index = animal;
            m.position = position;
        });
    }
    static LogicMove rotate(int tile) { return with(Kind::rotate, [&](LogicMove &m) { m.index = tile; }); }
    static LogicMove fruit(std::optional<int> fruit, int position)
    {
        return with(Kind::fruit, [&](LogicMove &m) {
            m.fruitValue = fruit;
            m.index = position;
        });
    }
    static LogicMove weave(const QList<int> &cells, NonogramMark mark)
    {
        return with(Kind::weave, [&](LogicMove &m) {
            m.cells = cells;
            m.mark = mark;
        });
    }
    static LogicMove checkSeats() { return with(Kind::checkSeats); }
    static LogicMove light() { return with(Kind::light); }
    static LogicMove guess() { return with(Kind::guess); }
    static LogicMove undoWeave() { return with(Kind::undoWeave); }
    static LogicMove restart() { return with(Kind::restart); }

private:
    template <class Fill = void (*)(LogicMove &)>
    static LogicMove with(Kind kind, Fill fill = [](LogicMove &) {})
    {
        LogicMove move;
        move.kind = kind;
        fill(move);
        return move;
    }
};

} // namespace kivora
