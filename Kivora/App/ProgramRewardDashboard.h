#pragma once

#include "Kivora/Learning/RewardRulesAssignment.h"

namespace kivora {
class MacPairing;
}

namespace kivora::ProgramRewardDashboard {

/// The check of the running program: the rules a purchase is checked against are those
/// `pairing` finds in force for the child (a family child's confirmed through the family's
/// cloud), with their generation, revision and whether the family confirmed them. The
/// pairing's refusals and cloud errors pass through unchanged.
RewardRulesAssignment::Check rulesCheck(MacPairing &pairing);

} // namespace kivora::ProgramRewardDashboard
