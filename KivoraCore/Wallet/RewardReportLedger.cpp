#include "KivoraCore/Wallet/WalletLedger.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Wallet/RewardState.h"

// The whole wallet of a child as one report, and the outbox of events the family has not
// received yet.
namespace kivora::WalletLedger {

RewardReport redemptionState(Database &database)
{
    const AppliedRewards inForce = appliedRewards(database);
    RewardReport report;
    report.events = events(database);
    report.orders = giftOrders(database);
    report.wish = RewardState::read<QUuid>(RewardState::Key::wish, database);
    report.revision = inForce.revision;
    report.generation = inForce.generation;
    report.appliedAt = inForce.appliedAt;
    report.catalog = inForce.rules.catalog();
    report.learningEdit = RewardState::readLearningRewardEdit(RewardState::Key::learningEdit, database);
    if (inForce.rules.pauseRevision)
        report.viewingPause = ViewingPauseEdit{inForce.rules.paused, *inForce.rules.pauseRevision};
    // The family's own catalogue, without what was changed on this computer.
    report.cloudCatalog =
        RewardState::readAppliedRewards(RewardState::Key::policy, database).value_or(AppliedRewards{}).rules.catalog();
    return report;
}

QSet<QString> pendingGiftOrderIDs(Database &database)
{
    QSet<QString> ids;
    for (const Row &row : database.fetchAll(QStringLiteral("SELECT id FROM rewardOutbox WHERE id GLOB 'gift_order:*'")))
        ids.insert(row.text(0));
    return ids;
}

void removeFromOutbox(Database &database, const RewardReport &report)
{
    for (const WalletEvent &event : report.events)
        database.execute(QStringLiteral("DELETE FROM rewardOutbox WHERE id=?"), {event.id});
}

} // namespace kivora::WalletLedger
