#pragma once

#include "KivoraCore/Typing/RoundResult.h"

#include <QList>
#include <QSet>
#include <QString>

namespace kivora {

class TrainingStore;

/// The reads of a child's training database that the learning-window model needs beyond
/// the typing and wallet operations of the store itself: the stored rounds and the pending
/// gift orders of the reward pages. Each is one database read and throws the database's
/// errors.
namespace TrainerStoreReads {

/// Every stored round, in the order it was stored.
QList<RoundResult> storedRounds(TrainingStore &store);

/// Ids of gift-order events ("gift_order:" + UUID text) still waiting to be reported.
QSet<QString> pendingGiftOrders(TrainingStore &store);

} // namespace TrainerStoreReads

} // namespace kivora
