#pragma once

#include "KivoraCore/Wallet/WalletEvent.h"

#include <QList>

namespace kivora {

/// One page of the whole ledger, the last booked first: what the parents' ledger list shows
/// before it is scrolled further. The next page holds the rows booked before `oldestRowid`.
struct LedgerPage {
    /// How many rows the parents' list reads at a time.
    static constexpr qsizetype size = 100;

    QList<WalletEvent> events;
    /// The rowid of the last event of `events` (0 when there is none).
    qint64 oldestRowid = 0;
    /// Rows booked before `oldestRowid` remain to be read.
    bool olderExist = false;
};

} // namespace kivora
