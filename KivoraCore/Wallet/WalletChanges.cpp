#include "KivoraCore/Wallet/WalletChanges.h"

namespace kivora {

WalletChanges &WalletChanges::shared()
{
    // Made once, on whichever thread asks first; emitting is safe from any thread.
    static WalletChanges *changes = new WalletChanges;
    return *changes;
}

void WalletChanges::announce(const QString &databasePath)
{
    emit shared().changed(databasePath);
}

} // namespace kivora
