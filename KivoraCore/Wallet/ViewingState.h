#pragma once

#include "KivoraCore/Wallet/LedgerFigures.h"
#include "KivoraCore/Wallet/RewardRules.h"
#include "KivoraCore/Wallet/WalletEvent.h"
#include "KivoraCore/Wallet/WalletTotals.h"

#include <QList>
#include <QString>

namespace kivora {

/// The rules in force and what viewing needs of the ledger, as the reward player reads them
/// after each settle of a viewing: the events of one family day and the running figures of
/// the whole ledger, never its older rows.
struct ViewingState {
    RewardRules rules;
    /// Family generation of the rules in force.
    qint64 generation = 0;
    /// The family day that `dayEvents` are of.
    QString day;
    /// The verified events of `day`, in append order.
    QList<WalletEvent> dayEvents;
    /// The figures of the whole ledger.
    LedgerFigures ledger;

    /// The wallet's figures of `day`.
    WalletTotals totals() const { return WalletTotals(ledger, dayEvents, day); }
};

} // namespace kivora
