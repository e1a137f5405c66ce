#pragma once

#include "KivoraCore/Wallet/LedgerSeal.h"
#include "KivoraCore/Wallet/VerifiedLedgerDay.h"

#include <optional>

namespace kivora {

/// How far the check of every row and the seal that follows an opening has come, across the
/// short read transactions it is cut into (WalletLedger::beginOlderRowsCheck and
/// checkOlderRowsSlice), so that the connection serves other reads between them.
struct OlderRowsScan {
    enum class Verdict { underWay, intact, damaged };

    /// The digest of the ids of the rows checked so far, the last of them `lastRowid` (none
    /// before the first slice).
    LedgerSeal::Digest digest;
    std::optional<qint64> lastRowid;
    /// How the ledger stood when the check began: the rows checked in earlier slices hold
    /// only while nothing but this connection's own appends changed it since.
    std::optional<VerifiedLedgerDay::Stamp> start;
};

} // namespace kivora
