#pragma once

#include <QtGlobal>

namespace kivora {

struct WalletEvent;

/// The figures of the whole ledger that a balance and the banked viewing time need, summed in
/// append order. Sums stop at the ends of the 64-bit range instead of overflowing, as
/// WalletTotals' do, so counting event by event gives what one pass over the ledger gives.
struct LedgerFigures {
    /// Tickets owned: the sum of `stars`.
    qint64 balance = 0;
    /// Banked viewing seconds: the sum of `seconds`.
    qint64 seconds = 0;
    /// Seconds bought with tickets: the positive `seconds` of purchases.
    qint64 redeemedSeconds = 0;

    /// Adds `event`, the next one in append order.
    void count(const WalletEvent &event);

    bool operator==(const LedgerFigures &) const = default;
};

} // namespace kivora
