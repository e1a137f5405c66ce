#pragma once

#include "KivoraCore/Wallet/LedgerFigures.h"
#include "KivoraCore/Wallet/LedgerSeal.h"

#include <optional>

namespace kivora {
class Database;
struct WalletEvent;
}

/// The ledger's running figures (LedgerFigures), kept in the table ledgerFigures with
/// the seal's digest they were counted at and signed with the ledger key for the ledger's
/// owner (LedgerBinding), so that a balance needs no read of the older rows.
///
/// They count only while the seal, intact, vouches for that very digest: an append moves the
/// seal and the figures together in one transaction; any other change of the ledger's ids
/// (a removal, a repair, a new seal) removes them, and a read without them counts every
/// verified row. What the figures were counted from was verified first: the rows found intact
/// by the check of every row (sealAsCounted) and each appended event. A row changed in place
/// afterwards changes nothing they say, and is found by the check of every row as before.
/// Without a ledger key, or before the table exists, nothing is stored or trusted. The figures
/// are a table of their own, so that writing them leaves rewardState, whose changes tell the
/// seal whether it is as this connection stored it, alone. Every function works inside the
/// caller's transaction.
namespace kivora::SealedLedgerFigures {

/// Figures with the digest of the ids they were counted over.
struct Counted {
    LedgerFigures figures;
    LedgerSeal::Digest digest;
};

/// The stored figures when their signature holds for this ledger and the stored seal vouches
/// for the digest they were counted at; nothing when none are stored or they do not count
/// (outdated by a change of the ledger, signed for another ledger, or changed by hand).
std::optional<Counted> read(Database &database);

/// The stored figures, signed as `read` asks, when the stored seal holds the digest they were
/// counted at; the seal's own check is the append's (LedgerSeal::added), which moves on only
/// from a seal that holds. For an append, before it.
std::optional<Counted> readBeforeAppend(Database &database);

/// Stores `figures` as counted over the rows whose ids `digest` folds (no ledger key: nothing).
void sealAsCounted(const LedgerFigures &figures, const LedgerSeal::Digest &digest, Database &database);

/// After `event` was appended and the seal moved on: the figures read before the append
/// (`before`, when they counted) with the event added, sealed at the seal's new digest. Without
/// `before`, or when the seal did not move, the figures are removed.
void appended(const std::optional<Counted> &before, const WalletEvent &event, Database &database);

/// Removes the stored figures: the ledger's ids changed other than by an append.
void forget(Database &database);

} // namespace kivora::SealedLedgerFigures
