/*
 * Decides whether reading is open; reaching lesson 5 outranks the other inputs.
 */
#include "KivoraCore/Training/ProgressSnapshot.h"

#include "KivoraCore/Household/LearningSettings.h"

namespace kivora {

namespace {

/// The lesson that reading opens with.
constexpr int readingLesson = 5;

} // namespace

bool ProgressSnapshot::canRead() const
{
    return unlocked >= readingLesson || readingOverride;
}

bool ProgressSnapshot::canRead(const LearningSettings &settings) const
{
    // At unlocked 3 with readingOverride true, a family choice of false closes reading.
    return unlocked >= readingLesson || settings.readingUnlocked.value_or(readingOverride);
}

} // namespace kivora
