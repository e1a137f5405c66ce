#pragma once

#include "KivoraCore/Household/LearningSettings.h"
#include "KivoraCore/Profiles/ChildProfile.h"
#include "KivoraCore/Training/ProgressSnapshot.h"

#include <QUuid>

#include <optional>

namespace kivora {

class ChildSession;

/// The two switches of the learning window that open reading and Chinese follow-typing,
/// derived from the child's learning settings and typing progress each time they are asked.
namespace LearningUnlocks {

/// Reading of both languages is open: lesson 5 open, or the family's reading choice, or,
/// when the family made none, the opening by hand.
bool reading(const std::optional<LearningSettings> &learning, const ProgressSnapshot &progress);
/// Chinese follow-typing is open: the input-method choice, or without one a grade of 3 or
/// more; a profile without learning settings has it closed.
bool inputMethod(const std::optional<LearningSettings> &learning);

/// The session's profile with `id`, available or not; nothing when the session has none.
std::optional<ChildProfile> profile(const ChildSession &session, const QUuid &id);

} // namespace LearningUnlocks

} // namespace kivora
