/*
 * Gives every ledger integrity failure the same fixed message for the user.
 */
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"

namespace kivora {

WalletIntegrityFailure::WalletIntegrityFailure()
    : KivoraError(QStringLiteral("心愿券账本校验失败，请家长核对账本。"))
{
}

} // namespace kivora
