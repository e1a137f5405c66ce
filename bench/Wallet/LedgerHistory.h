#pragma once

namespace kivora {
class TrainingStore;
}

namespace kivora::bench {

/// Appends `count` events of a family's history to the ledger of `store`, numbered on from
/// `from`, in one transaction through the ledger's own append (signed and sealed as the
/// program signs them): learning awards, purchases and watched seconds, the kinds the program
/// writes most, 300 a day in the days before today; what is bought is watched, so the bank
/// stays as it was. Waits first for the store's check of the rows it holds.
void appendLedgerHistory(TrainingStore &store, int from, int count);

} // namespace kivora::bench
