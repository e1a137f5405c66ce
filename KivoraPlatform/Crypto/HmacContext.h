#pragma once

#include <QByteArray>

struct evp_mac_ctx_st;

// The OpenSSL HMAC-SHA256 context shared by the one-shot signer and the growing stream.
namespace kivora::Crypto::HmacContext {

/// Throws CryptoError with `what` when `ok` is false, clearing OpenSSL's error queue.
void require(bool ok, const char *what);

/// A new HMAC context keyed with `key` for SHA-256; the caller frees it (EVP_MAC_CTX_free).
/// Throws CryptoError when the context cannot be made or keyed.
evp_mac_ctx_st *keyed(const QByteArray &key);

} // namespace kivora::Crypto::HmacContext
