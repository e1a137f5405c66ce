#include "Kivora/App/ProgramRewardDashboard.h"

#include "Kivora/Pairing/MacPairing.h"
#include "KivoraCore/Training/TrainingStore.h"

namespace kivora::ProgramRewardDashboard {

namespace {

// A coroutine of its own, so the lambda that starts it holds nothing the task needs.
QCoro::Task<RewardRulesAssignment> confirmThroughPairing(MacPairing *pairing, QUuid child,
                                                         std::shared_ptr<TrainingStore> store)
{
    QCoro::Task<MacPairing::Assignment> asking = pairing->assignment(child, *store);
    const MacPairing::Assignment found = co_await asking;
    co_return RewardRulesAssignment{found.rules, found.generation, found.revision, found.family};
}

} // namespace

RewardRulesAssignment::Check rulesCheck(MacPairing &pairing)
{
    return [pairing = &pairing](QUuid child, std::shared_ptr<TrainingStore> store) {
        return confirmThroughPairing(pairing, child, std::move(store));
    };
}

} // namespace kivora::ProgramRewardDashboard
