#include "KivoraPlatform/Crypto/HmacSha256Stream.h"

#include "KivoraPlatform/Crypto/Crypto.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>

namespace kivora::Crypto {

namespace {

void requireStreamStep(bool ok, const char *what)
{
    if (!ok) {
        ERR_clear_error();
        throw CryptoError(what);
    }
}

evp_mac_ctx_st *keyedStream(const QByteArray &key)
{
    EVP_MAC *mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    requireStreamStep(mac != nullptr, "HMAC is not available");
    EVP_MAC_CTX *context = EVP_MAC_CTX_new(mac);
    // The context holds its own reference to the algorithm.
    EVP_MAC_free(mac);
    requireStreamStep(context != nullptr, "cannot allocate an HMAC context");
    char digest[] = "SHA256";
    const OSSL_PARAM parameters[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                     OSSL_PARAM_construct_end()};
    if (EVP_MAC_init(context, reinterpret_cast<const unsigned char *>(key.constData()), size_t(key.size()),
                     parameters)
        != 1) {
        EVP_MAC_CTX_free(context);
        requireStreamStep(false, "cannot key the HMAC context");
    }
    return context;
}

evp_mac_ctx_st *duplicate(const evp_mac_ctx_st *context)
{
    EVP_MAC_CTX *copy = EVP_MAC_CTX_dup(context);
    requireStreamStep(copy != nullptr, "cannot copy an HMAC context");
    return copy;
}

} // namespace

void HmacSha256Stream::ContextDeleter::operator()(evp_mac_ctx_st *context) const
{
    EVP_MAC_CTX_free(context);
}

HmacSha256Stream::HmacSha256Stream(const QByteArray &key)
    : m_context(keyedStream(key))
{
}

HmacSha256Stream::HmacSha256Stream(const HmacSha256Stream &other)
    : m_context(duplicate(other.m_context.get()))
{
}

HmacSha256Stream &HmacSha256Stream::operator=(const HmacSha256Stream &other)
{
    if (this != &other)
        m_context.reset(duplicate(other.m_context.get()));
    return *this;
}

HmacSha256Stream::HmacSha256Stream(HmacSha256Stream &&) noexcept = default;
HmacSha256Stream &HmacSha256Stream::operator=(HmacSha256Stream &&) noexcept = default;
HmacSha256Stream::~HmacSha256Stream() = default;

void HmacSha256Stream::append(QByteArrayView bytes)
{
    requireStreamStep(EVP_MAC_update(m_context.get(), reinterpret_cast<const unsigned char *>(bytes.data()),
                                     size_t(bytes.size()))
                          == 1,
                      "HMAC-SHA256 update failed");
}

QByteArray HmacSha256Stream::code() const
{
    // Finalising ends a context, so the code is taken from a copy and this one goes on.
    const std::unique_ptr<evp_mac_ctx_st, ContextDeleter> ending(duplicate(m_context.get()));
    QByteArray code(sha256Length, Qt::Uninitialized);
    size_t length = 0;
    requireStreamStep(EVP_MAC_final(ending.get(), reinterpret_cast<unsigned char *>(code.data()), &length,
                                    size_t(code.size()))
                              == 1
                          && length == size_t(sha256Length),
                      "HMAC-SHA256 finalisation failed");
    return code;
}

} // namespace kivora::Crypto
