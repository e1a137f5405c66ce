/*
 * Gives the round's id as text and its level's layout by kind, with null for a board that asks for
 * another kind's layout.
 */
#include "Kivora/LogicGames/LogicRoundValue.h"

#include "KivoraCore/Foundation/UuidText.h"

namespace kivora {

QString LogicRoundValue::idText() const
{
    return m_round ? uuidText(m_round->id) : QString();
}

const SeatLayout *LogicRoundValue::seatLayout() const
{
    // Level 1 is entry 0 of the table, and a level beyond its end gives null.
    return layoutOf<SeatLayout>(LogicGameKind::seating);
}

const MirrorLayout *LogicRoundValue::mirrorLayout() const
{
    return layoutOf<MirrorLayout>(LogicGameKind::mirrors);
}

const NonogramLayout *LogicRoundValue::nonogramLayout() const
{
    return layoutOf<NonogramLayout>(LogicGameKind::nonogram);
}

} // namespace kivora
