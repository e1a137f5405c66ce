/*
 * Mixes both compared fields into the seed, so equal ids hash alike.
 */
#include "KivoraCore/Navigation/RewardPlayerSelectionID.h"

#include <QHashFunctions>

namespace kivora {

size_t qHash(const RewardPlayerSelectionID &id, size_t seed) noexcept
{
    return qHashMulti(seed, int(id.value()), id.uuid());
}

} // namespace kivora
