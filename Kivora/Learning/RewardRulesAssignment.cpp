/*
 * Confirms purchase rules from local data alone, for a child whose profile and wallet are not
 * bound to a family. The check looks at the selection, then the link, then the generations, and
 * reads the rules last; each failed step throws.
 */
#include "Kivora/Learning/RewardRulesAssignment.h"

#include "Kivora/Learning/LearningUnlocks.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraPlatform/Cloud/CloudError.h"

namespace kivora {

namespace {

RewardRulesAssignment assignmentOnThisComputer(ChildSession &session, const QUuid &child,
                                               const std::shared_ptr<TrainingStore> &store)
{
    const std::optional<ChildProfile> profile = LearningUnlocks::profile(session, child);
    // Testing the optional before its fields keeps a child without a profile from being
    // dereferenced.
    if (session.selected() != child || !profile || !profile->available)
        throw PairingFailure(QStringLiteral("请重新选择孩子档案。"));
    if (profile->isLinked()) {
        if (!profile->child || !profile->rewardZoneOwner)
            throw PairingFailure(QStringLiteral("请使用已配对的家庭孩子档案。"));
        throw CloudError(CloudErrorCode::NetworkUnavailable, QStringLiteral("本机还没有连接家庭云。"));
    }
    const WalletView report = store->walletView();
    // Both sides must be unbound, since either one may carry a generation without the other.
    if (profile->generation != 0 || report.generation != 0)
        throw PairingFailure(QStringLiteral("档案绑定已变化。"));
    return {store->appliedRules(), 0, report.revision, false};
}

// A coroutine of its own, so the lambda that starts it holds nothing the task needs.
QCoro::Task<RewardRulesAssignment> confirmOnThisComputer(ChildSession *session, QUuid child,
                                                         std::shared_ptr<TrainingStore> store)
{
    // An exception thrown here is kept in the task and reaches the caller at co_await.
    co_return assignmentOnThisComputer(*session, child, store);
}

} // namespace

RewardRulesAssignment::Check RewardRulesAssignment::onThisComputer(ChildSession &session)
{
    // Captures a plain pointer, so the session must outlive the returned check and its tasks.
    return [session = &session](QUuid child, std::shared_ptr<TrainingStore> store) {
        return confirmOnThisComputer(session, child, std::move(store));
    };
}

} // namespace kivora
