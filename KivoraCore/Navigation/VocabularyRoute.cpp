/*
 * Combines case and word key with the seed; equal routes hash alike.
 */
#include "KivoraCore/Navigation/VocabularyRoute.h"

#include <QHashFunctions>

namespace kivora {

size_t qHash(const VocabularyRoute &route, size_t seed) noexcept
{
    return qHashMulti(seed, int(route.value()), route.wordKey());
}

} // namespace kivora
