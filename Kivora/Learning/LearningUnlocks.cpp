/*
 * Answers which parts of learning are open from the values passed in and keeps no state, so
 * callers must ask again after settings or progress change.
 */
#include "Kivora/Learning/LearningUnlocks.h"

#include "KivoraCore/Session/ChildSession.h"

namespace kivora::LearningUnlocks {

bool reading(const std::optional<LearningSettings> &learning, const ProgressSnapshot &progress)
{
    // Without settings the progress decides alone, through the overload that takes no family
    // choice.
    return learning ? progress.canRead(*learning) : progress.canRead();
}

bool inputMethod(const std::optional<LearningSettings> &learning)
{
    return learning && learning->inputMethodEnabled();
}

std::optional<ChildProfile> profile(const ChildSession &session, const QUuid &id)
{
    for (const ChildProfile &candidate : session.profiles()) {
        if (candidate.id == id)
            return candidate;
    }
    return std::nullopt;
}

} // namespace kivora::LearningUnlocks
