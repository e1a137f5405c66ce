#pragma once

#include <QtGlobal>

namespace kivora {

/// The wallet's figures for one family day, computed from the ledger each time and never
/// stored.
struct WalletTotals {
    /// Tickets owned: the sum of `stars` over the whole ledger.
    qint64 balance = 0;
    /// Tickets earned by learning on the day.
    qint64 todayEarned = 0;
    /// Banked viewing seconds: the sum of `seconds` over the whole ledger.
    qint64 seconds = 0;
    /// Seconds watched on the day.
    qint64 watched = 0;
    /// Seconds bought with tickets, over the whole ledger.
    qint64 redeemedSeconds = 0;

    bool operator==(const WalletTotals &) const = default;
};

} // namespace kivora
