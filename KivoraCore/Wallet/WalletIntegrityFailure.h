#pragma once

#include "KivoraCore/Foundation/KivoraError.h"

namespace kivora {

/// The wish-ticket ledger cannot be trusted: a row fails its signature check, does not
/// decode or disagrees with its columns, or the wallet is marked damaged.
class WalletIntegrityFailure : public KivoraError {
public:
    WalletIntegrityFailure();
};

} // namespace kivora
