#pragma once

#include "KivoraCore/Typing/RoundResult.h"
#include "KivoraCore/Wallet/RewardReport.h"

#include <QList>
#include <QSet>
#include <QString>

namespace kivora {

class TrainingStore;

/// The reads of a child's training database that the learning-window model needs beyond
/// the typing and wallet-figure operations of the store itself: the stored rounds and the
/// wallet figures of the reward pages. Each is one database read and throws the database's
/// errors.
namespace TrainerStoreReads {

/// Every stored round, in the order it was stored.
QList<RoundResult> storedRounds(TrainingStore &store);

/// The child's whole wallet report as the reward pages read it: the verified ledger events
/// in append order, the gift orders, the wish and the rules' generation and revision.
/// Throws WalletIntegrityFailure for a ledger that fails its check.
RewardReport rewardReport(TrainingStore &store);

/// Ids of gift-order events ("gift_order:" + UUID text) still waiting to be reported.
QSet<QString> pendingGiftOrders(TrainingStore &store);

} // namespace TrainerStoreReads

} // namespace kivora
