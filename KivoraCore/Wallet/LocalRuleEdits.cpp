#include "KivoraCore/Wallet/WalletLedger.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Wallet/RewardCatalogEdit.h"
#include "KivoraCore/Wallet/RewardState.h"

// A parent's edits of the rules at this computer. Neither writes a ledger event: the family
// learns of them through the wallet report, and newer family rules reconcile them.
namespace kivora::WalletLedger {

namespace {

void setLearningSettings(RewardRules &rules, const LearningRewardSettings &settings)
{
    rules.zone = settings.zone;
    rules.learningCap = settings.learningCap;
    rules.typingCap = settings.typingCap;
    rules.vocabularyCap = settings.vocabularyCap;
    rules.learningValues = settings.awards;
}

} // namespace

void saveLearningEdit(const LearningRewardSettings &baseline, const LearningRewardSettings &settings,
                      Database &database)
{
    const AppliedRewards inForce = appliedRewards(database);
    if (inForce.rules.learningSettings() != baseline)
        throw PairingFailure(QStringLiteral("学习奖励规则已变化，请重新打开后修改。"));
    RewardRules candidate = inForce.rules;
    setLearningSettings(candidate, settings);
    candidate.validate();

    AppliedRewards stored =
        RewardState::readAppliedRewards(RewardState::Key::policy, database).value_or(AppliedRewards{});
    if (stored.generation != 0) {
        // The family's rules stay as the family set them; the change waits beside them.
        RewardState::writeLearningEdit({stored.rules.learningSettings(), settings}, RewardState::Key::learningEdit,
                                       database);
        return;
    }
    setLearningSettings(stored.rules, settings);
    RewardState::write(stored, RewardState::Key::policy, database);
}

void saveCatalogEdit(const RewardCatalogEdit &edit, Database &database)
{
    const RewardCatalog merged = edit.apply(appliedRewards(database).rules.catalog(), false);
    RewardState::writeCatalog(merged, RewardState::Key::catalog, database);
}

} // namespace kivora::WalletLedger
