#pragma once

#include "KivoraCore/Wallet/WalletEvent.h"

#include <QByteArrayView>

#include <optional>

/// A quick reader for ledger rows in the exact form the ledger writes them: the compact
/// JSON of Json::serialize(event.toJson()), members in their fixed order, each value in the
/// one spelling the writer gives it. Opening a wallet reads every row, and this spares each
/// one the general JSON reader.
///
/// It gives an event only where the general reader (WalletEvent::fromJson over Json::parse)
/// gives the same event; any other text, valid or not, gives nothing, and the caller then
/// decides with the general reader. So it never changes which rows are accepted.
namespace kivora::CanonicalWalletEvent {

std::optional<WalletEvent> decoded(QByteArrayView data);

} // namespace kivora::CanonicalWalletEvent
