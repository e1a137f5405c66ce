#pragma once

#include "KivoraCore/Wallet/RewardRules.h"

#include <QCoroTask>
#include <QUuid>

#include <functional>
#include <memory>

namespace kivora {

class ChildSession;
class TrainingStore;

/// The rules a purchase of the reward dashboard is checked against, confirmed just before
/// the exchange runs: the rules in force with their generation and revision, and whether
/// the family's cloud confirmed them.
struct RewardRulesAssignment {
    RewardRules rules;
    qint64 generation = 0;
    qint64 revision = 0;
    bool confirmed = false;

    /// Confirms the rules of `child` (the session's signed-in child) with `store`.
    using Check = std::function<QCoro::Task<RewardRulesAssignment>(QUuid child, std::shared_ptr<TrainingStore> store)>;

    /// The check without the family's pairing (a window shown on its own), which cannot reach
    /// the family's cloud:
    /// - PairingFailure "请重新选择孩子档案。" unless `child` is the session's selected child
    ///   and an available profile;
    /// - a child kept only on this computer gets the rules in force, generation 0, the
    ///   wallet report's revision and no confirmation; "档案绑定已变化。" when the profile or
    ///   its wallet carries a binding generation;
    /// - a family child's rules cannot be confirmed: "请使用已配对的家庭孩子档案。" for an
    ///   incomplete link, else a CloudError NetworkUnavailable (no tickets move).
    /// The store's own errors pass through.
    static Check onThisComputer(ChildSession &session);
};

} // namespace kivora
