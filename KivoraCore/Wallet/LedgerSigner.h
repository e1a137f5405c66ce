#pragma once

#include <memory>

namespace kivora::Crypto {
class HmacSha256Signer;
}

namespace kivora {

/// The signer behind a training connection's walletSignature, kept with the connection
/// (Database::attached) so that code signing its own bytes calls it without a statement;
/// none without a ledger key. It signs a blob as walletSignature does.
struct LedgerSigner {
    std::shared_ptr<Crypto::HmacSha256Signer> signer;
};

} // namespace kivora
