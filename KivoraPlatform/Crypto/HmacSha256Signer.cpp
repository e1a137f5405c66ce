/*
 * Signs message after message with one keyed OpenSSL context that lives as long as the object. The
 * constructor takes that context from HmacContext::keyed(), and each sign() restarts it, feeds in
 * the whole message and finalises it into a new array. Nothing of one message carries over to the
 * next.
 */
#include "KivoraPlatform/Crypto/HmacSha256Signer.h"

#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Crypto/HmacContext.h"

#include <openssl/evp.h>

namespace kivora::Crypto {

void HmacSha256Signer::ContextDeleter::operator()(evp_mac_ctx_st *context) const
{
    EVP_MAC_CTX_free(context);
}

HmacSha256Signer::HmacSha256Signer(const QByteArray &key)
    : m_context(HmacContext::keyed(key))
{
}

HmacSha256Signer::~HmacSha256Signer() = default;

QByteArray HmacSha256Signer::sign(const char *data, qsizetype size)
{
    // Must come before the cast to size_t below, which would turn -1 into an enormous length.
    HmacContext::require(size >= 0, "cannot sign a negative length");
    // Starting again without a key keeps the key set up at construction.
    HmacContext::require(EVP_MAC_init(m_context.get(), nullptr, 0, nullptr) == 1, "cannot restart HMAC-SHA256");
    const bool added
        = EVP_MAC_update(m_context.get(), reinterpret_cast<const unsigned char *>(data), size_t(size)) == 1;
    HmacContext::require(added, "HMAC-SHA256 update failed");
    QByteArray code(sha256Length, Qt::Uninitialized);
    size_t length = 0;
    const bool ended = EVP_MAC_final(m_context.get(), reinterpret_cast<unsigned char *>(code.data()), &length,
                                     size_t(code.size()))
        == 1;
    HmacContext::require(ended && length == size_t(sha256Length), "HMAC-SHA256 finalisation failed");
    return code;
}

} // namespace kivora::Crypto
