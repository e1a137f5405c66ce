#pragma once

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Wallet/RewardRules.h"

namespace kivora {

/// The end of the family viewing period that a viewing begun at `wall` may last to: the
/// viewing hours' closing time of that family day when it is still ahead, else the end of
/// the family day (also when viewing is allowed all day).
Date viewingBoundary(const RewardRules &rules, Date wall);

} // namespace kivora
