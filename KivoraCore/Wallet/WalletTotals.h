#pragma once

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Wallet/LedgerFigures.h"

#include <QList>
#include <QString>
#include <QtGlobal>

namespace kivora {

struct RewardRules;
struct WalletEvent;

/// The wallet's figures for one family day, computed from the ledger each time and never
/// stored. Sums stop at the ends of the 64-bit range instead of overflowing.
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

    /// All five figures 0.
    WalletTotals() = default;
    /// The figures of `events` (in ledger order) for the family day `day` ("yyyy-mm-dd"):
    /// balance, banked and bought seconds over every day; positive learning tickets (typing,
    /// reading, lesson, vocabulary, "exam" and "correction") and seconds watched on `day` only.
    WalletTotals(const QList<WalletEvent> &events, const QString &day);
    /// The same figures from the whole ledger's running figures and the events of `day`
    /// (events of other days in `dayEvents` count in neither).
    WalletTotals(const LedgerFigures &ledger, const QList<WalletEvent> &dayEvents, const QString &day);

    /// Seconds the child may still watch today: what is left of the day's viewing allowance
    /// at `date`'s family weekday, at most the banked seconds; never below 0. These totals
    /// must be those of `date`'s family day.
    qint64 watchableSeconds(const RewardRules &rules, Date date) const;
    /// Whole viewing minutes the child may buy now, the fewest of what the balance pays for
    /// at the rules' price (at least 1 ticket a minute), what today's allowance leaves
    /// beside watched and banked seconds, and what the bank can still take; never below 0.
    qint64 redeemableMinutes(const RewardRules &rules, Date date) const;

    bool operator==(const WalletTotals &) const = default;
};

} // namespace kivora
