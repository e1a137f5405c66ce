#include "Kivora/LogicGames/LogicRoundValue.h"

namespace kivora {

QString LogicRoundValue::idText() const
{
    return m_round ? m_round->id.toString(QUuid::WithoutBraces).toUpper() : QString();
}

const SeatLayout *LogicRoundValue::seatLayout() const
{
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
