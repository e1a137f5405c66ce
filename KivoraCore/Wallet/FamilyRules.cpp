#include "KivoraCore/Wallet/WalletLedger.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Wallet/RewardState.h"

// The family's rules as they arrive with the household record: stored by generation and
// revision, reconciled with what was changed on this computer, and followed by the parents'
// commands, all in the caller's one transaction (a refused command alone is rolled back).
namespace kivora::WalletLedger {

namespace {

/// The local catalogue keeps what only this computer changed and takes what the family changed.
void rebaseLocalCatalog(const RewardRules &stored, const RewardRules &incoming, Database &database)
{
    const std::optional<RewardCatalog> local = RewardState::readRewardCatalog(RewardState::Key::catalog, database);
    if (!local)
        return;
    const RewardCatalog base = RewardState::readRewardCatalog(RewardState::Key::restoredCatalogBase, database)
                                   .value_or(stored.catalog());
    const RewardCatalog rebased = RewardCatalogEdit::between(base, incoming.catalog()).apply(*local, true);
    RewardState::writeCatalog(rebased, RewardState::Key::catalog, database);
    RewardState::remove(RewardState::Key::restoredCatalogBase, database);
}

/// A continuous pause switched here outlives older rules of the same generation.
void keepNewerLocalPause(const RewardRules &stored, RewardRules &incoming)
{
    const qint64 storedRevision = stored.pauseRevision.value_or(0);
    if ((!incoming.pauseRevision && storedRevision > 0)
        || (incoming.pauseRevision && *incoming.pauseRevision < storedRevision)) {
        incoming.paused = stored.paused;
        incoming.pauseRevision = stored.pauseRevision;
    }
}

} // namespace

QStringList applyRules(Database &database, qint64 generation, qint64 revision, const RewardRules &rules,
                       Date appliedAt, const QList<RewardCommand> &commands)
{
    const AppliedRewards stored =
        RewardState::readAppliedRewards(RewardState::Key::policy, database).value_or(AppliedRewards{});
    if (generation < stored.generation || (generation == stored.generation && revision < stored.revision))
        throw PairingFailure(QStringLiteral("这条家庭规则已经过期。"));
    if (generation != stored.generation || revision != stored.revision) {
        if (generation != stored.generation || rules.learningSettings() != stored.rules.learningSettings())
            RewardState::remove(RewardState::Key::learningEdit, database);
        rebaseLocalCatalog(stored.rules, rules, database);
        RewardRules inForce = rules;
        if (generation == stored.generation)
            keepNewerLocalPause(stored.rules, inForce);
        RewardState::write(AppliedRewards{inForce, revision, generation, appliedAt}, RewardState::Key::policy,
                           database);
    }
    QStringList refusals;
    for (const RewardCommand &command : commands) {
        // Each command in a savepoint of its own: a refused one leaves no trace and is tried
        // again with the next record, while the rules and the other commands stay applied.
        database.execute(QStringLiteral("SAVEPOINT parent_command"));
        try {
            executeCommand(command, appliedAt, database);
        } catch (const KivoraError &refusal) {
            database.execute(QStringLiteral("ROLLBACK TO parent_command"));
            refusals.append(refusal.message());
        }
        database.execute(QStringLiteral("RELEASE parent_command"));
    }
    return refusals;
}

} // namespace kivora::WalletLedger
