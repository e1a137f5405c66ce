/*
 * Hashes the case and work id together, matching what equality compares.
 */
#include "KivoraCore/Navigation/ReadingRoute.h"

#include <QHashFunctions>

namespace kivora {

size_t qHash(const ReadingRoute &route, size_t seed) noexcept
{
    return qHashMulti(seed, int(route.value()), route.workID());
}

} // namespace kivora
