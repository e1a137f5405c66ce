/*
 * Makes OpenSSL contexts already keyed for HMAC-SHA256 and turns a failed OpenSSL step into a
 * CryptoError. The signer and the stream both start from keyed() and check their later steps with
 * require().
 */
#include "KivoraPlatform/Crypto/HmacContext.h"

#include "KivoraPlatform/Crypto/Crypto.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>

namespace kivora::Crypto::HmacContext {

void require(bool ok, const char *what)
{
    if (!ok) {
        // OpenSSL's error queue belongs to the thread, so entries left here could be taken for
        // those of a later, unrelated call.
        ERR_clear_error();
        throw CryptoError(what);
    }
}

evp_mac_ctx_st *keyed(const QByteArray &key)
{
    EVP_MAC *mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    require(mac != nullptr, "HMAC is not available");
    EVP_MAC_CTX *context = EVP_MAC_CTX_new(mac);
    // The context holds its own reference to the algorithm.
    EVP_MAC_free(mac);
    require(context != nullptr, "cannot allocate an HMAC context");
    char digest[] = "SHA256";
    const OSSL_PARAM parameters[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                     OSSL_PARAM_construct_end()};
    if (EVP_MAC_init(context, reinterpret_cast<const unsigned char *>(key.constData()), size_t(key.size()),
                     parameters)
        != 1) {
        // Freed by hand because require() throws and no smart pointer owns the context yet.
        EVP_MAC_CTX_free(context);
        require(false, "cannot key the HMAC context");
    }
    return context;
}

} // namespace kivora::Crypto::HmacContext
