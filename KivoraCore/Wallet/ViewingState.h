#pragma once

#include "KivoraCore/Wallet/RewardReport.h"
#include "KivoraCore/Wallet/RewardRules.h"

namespace kivora {

/// The rules in force and the ledger's state, as the reward player reads them after each
/// settle of a viewing.
struct ViewingState {
    RewardRules rules;
    RewardReport report;
};

} // namespace kivora
