#include "KivoraPlatform/Crypto/HmacSha256Signer.h"

#include "KivoraPlatform/Crypto/Crypto.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>

namespace kivora::Crypto {

namespace {

void requireMacStep(bool ok, const char *what)
{
    if (!ok) {
        ERR_clear_error();
        throw CryptoError(what);
    }
}

/// A new HMAC context keyed with `key` for SHA-256.
evp_mac_ctx_st *keyedContext(const QByteArray &key)
{
    EVP_MAC *mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    requireMacStep(mac != nullptr, "HMAC is not available");
    EVP_MAC_CTX *context = EVP_MAC_CTX_new(mac);
    // The context holds its own reference to the algorithm.
    EVP_MAC_free(mac);
    requireMacStep(context != nullptr, "cannot allocate an HMAC context");
    char digest[] = "SHA256";
    const OSSL_PARAM parameters[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                     OSSL_PARAM_construct_end()};
    if (EVP_MAC_init(context, reinterpret_cast<const unsigned char *>(key.constData()), size_t(key.size()),
                     parameters)
        != 1) {
        EVP_MAC_CTX_free(context);
        requireMacStep(false, "cannot key the HMAC context");
    }
    return context;
}

} // namespace

void HmacSha256Signer::ContextDeleter::operator()(evp_mac_ctx_st *context) const
{
    EVP_MAC_CTX_free(context);
}

HmacSha256Signer::HmacSha256Signer(const QByteArray &key)
    : m_context(keyedContext(key))
{
}

HmacSha256Signer::~HmacSha256Signer() = default;

QByteArray HmacSha256Signer::sign(const char *data, qsizetype size)
{
    requireMacStep(size >= 0, "cannot sign a negative length");
    // Starting again without a key keeps the key set up at construction.
    requireMacStep(EVP_MAC_init(m_context.get(), nullptr, 0, nullptr) == 1, "cannot restart HMAC-SHA256");
    requireMacStep(EVP_MAC_update(m_context.get(), reinterpret_cast<const unsigned char *>(data), size_t(size)) == 1,
                   "HMAC-SHA256 update failed");
    QByteArray code(sha256Length, Qt::Uninitialized);
    size_t length = 0;
    requireMacStep(EVP_MAC_final(m_context.get(), reinterpret_cast<unsigned char *>(code.data()), &length,
                                 size_t(code.size()))
                           == 1
                       && length == size_t(sha256Length),
                   "HMAC-SHA256 finalisation failed");
    return code;
}

} // namespace kivora::Crypto
