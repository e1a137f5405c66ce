#pragma once

#include "KivoraCore/Wallet/LedgerSeal.h"

#include <QLatin1String>

#include <optional>

namespace kivora {
class Database;
}

/// How far the ledger was last found intact, so that the check at opening reads only the
/// rows added since: kept under rewardState "ledgerCheckpoint", signed with the ledger key
/// for the ledger's owner (LedgerBinding).
///
/// A checkpoint names the last row (by rowid) of a ledger that passed the check and the
/// seal's digest of the ids up to it. The opening trusts the rows up to it without reading
/// them: it folds the later rows' codes into that digest, and the seal must vouch for the
/// result. What may have changed among the trusted rows is found by the check of every row
/// that follows each opening on the store's worker (WalletLedger::verifyOlderRows). A
/// checkpoint that does not verify, or none, makes the opening read every row. Every
/// function works inside the caller's transaction.
namespace kivora::LedgerCheckpoint {

inline constexpr QLatin1String stateKey{"ledgerCheckpoint"};

/// Where a check starts, and how far it has read.
class Scan {
public:
    /// The last row the checkpoint vouches for: the check reads the rows after it alone. None
    /// when every row is to be checked.
    std::optional<qint64> start() const { return m_start; }
    /// The seal's digest of the ids up to `start`, to fold the later rows' codes into.
    const LedgerSeal::Digest &digest() const { return m_digest; }

    /// A row that passed its check, in rowid order.
    void add(qint64 rowid) { m_last = rowid; }
    /// Stores a checkpoint up to the last row added, with the digest of every id up to it,
    /// unless that is where the check started (an empty ledger stores nothing either).
    void store(const LedgerSeal::Digest &wholeDigest, Database &database);

private:
    friend Scan resume(Database &database);

    std::optional<qint64> m_start;
    LedgerSeal::Digest m_digest;
    std::optional<qint64> m_last;
};

/// Reads the stored checkpoint: the scan goes on after its last row when its signature
/// holds for this ledger and that row is still there, else from the first row. Without a
/// ledger key it always starts from the first row.
Scan resume(Database &database);

} // namespace kivora::LedgerCheckpoint
