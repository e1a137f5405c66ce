#pragma once

#include "KivoraCore/Wallet/GiftOrder.h"
#include "KivoraCore/Wallet/LedgerFigures.h"
#include "KivoraCore/Wallet/WalletEvent.h"
#include "KivoraCore/Wallet/WalletTotals.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

/// The wallet as a child's screens and a parent's page at this computer show it, read
/// without the ledger's older rows (WalletLedger::walletView): the running figures of the
/// whole ledger, one family day's events, the latest entries, the orders and the rules' ids.
struct WalletView {
    /// How many of the latest entries a view holds.
    static constexpr qsizetype latestEntryLimit = 50;

    /// The family day that `dayEvents` are of.
    QString day;
    /// The verified events of `day`, in append order.
    QList<WalletEvent> dayEvents;
    /// The figures of the whole ledger.
    LedgerFigures ledger;
    /// The last entries of the ledger, at most latestEntryLimit, in append order.
    QList<WalletEvent> latestEntries;
    /// The latest reward or deduction a parent booked, and the latest change of the
    /// catalogue or of the viewing settings, however long ago.
    std::optional<WalletEvent> latestAdjustment;
    std::optional<WalletEvent> latestCatalogChange;
    QList<GiftOrder> orders;
    /// The gift the child chose as wish target.
    std::optional<QUuid> wish;
    /// Revision and family generation of the rules in force.
    qint64 revision = 0;
    qint64 generation = 0;

    /// The wallet's figures of `day`.
    WalletTotals totals() const { return WalletTotals(ledger, dayEvents, day); }
};

} // namespace kivora
