/*
 * Adds one ledger event at a time to the running sums.
 */
#include "KivoraCore/Wallet/LedgerFigures.h"

#include "KivoraCore/Wallet/SaturatingMath.h"
#include "KivoraCore/Wallet/WalletEvent.h"

namespace kivora {

void LedgerFigures::count(const WalletEvent &event)
{
    balance = SaturatingMath::add(balance, event.stars);
    seconds = SaturatingMath::add(seconds, event.seconds);
    // A redeem event of -5 stars and 600 seconds changes all three sums.
    if (event.kind == WalletEvent::Kind::redeem && event.seconds > 0)
        redeemedSeconds = SaturatingMath::add(redeemedSeconds, event.seconds);
}

} // namespace kivora
