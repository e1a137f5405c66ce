/*
 * Keeps an HMAC-SHA256 computation open, so that a growing message is hashed only once. append()
 * feeds the one context the stream owns, while code() finalises a duplicate of it. Copying a
 * stream duplicates the context too, so two streams never share state.
 */
#include "KivoraPlatform/Crypto/HmacSha256Stream.h"

#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Crypto/HmacContext.h"

#include <openssl/evp.h>

namespace kivora::Crypto {

namespace {

evp_mac_ctx_st *duplicate(const evp_mac_ctx_st *context)
{
    EVP_MAC_CTX *copy = EVP_MAC_CTX_dup(context);
    HmacContext::require(copy != nullptr, "cannot copy an HMAC context");
    return copy;
}

} // namespace

void HmacSha256Stream::ContextDeleter::operator()(evp_mac_ctx_st *context) const
{
    EVP_MAC_CTX_free(context);
}

HmacSha256Stream::HmacSha256Stream(const QByteArray &key)
    : m_context(HmacContext::keyed(key))
{
}

HmacSha256Stream::HmacSha256Stream(const HmacSha256Stream &other)
    : m_context(duplicate(other.m_context.get()))
{
}

HmacSha256Stream &HmacSha256Stream::operator=(const HmacSha256Stream &other)
{
    // The duplicate is made before reset() frees the old context, so a failed copy throws and
    // leaves this stream as it was.
    if (this != &other)
        m_context.reset(duplicate(other.m_context.get()));
    return *this;
}

// A moved-from stream holds no context: it may only be destroyed or assigned to.
HmacSha256Stream::HmacSha256Stream(HmacSha256Stream &&) noexcept = default;
HmacSha256Stream &HmacSha256Stream::operator=(HmacSha256Stream &&) noexcept = default;
HmacSha256Stream::~HmacSha256Stream() = default;

void HmacSha256Stream::append(QByteArrayView bytes)
{
    const bool added
        = EVP_MAC_update(m_context.get(), reinterpret_cast<const unsigned char *>(bytes.data()), size_t(bytes.size())) == 1;
    HmacContext::require(added, "HMAC-SHA256 update failed");
}

// After append("ab"), code() covers "ab"; a following append("c") makes the next code() cover
// "abc".
QByteArray HmacSha256Stream::code() const
{
    // Finalising ends a context, so the code is taken from a copy and this one goes on.
    const std::unique_ptr<evp_mac_ctx_st, ContextDeleter> ending(duplicate(m_context.get()));
    QByteArray code(sha256Length, Qt::Uninitialized);
    size_t length = 0;
    const bool ended
        = EVP_MAC_final(ending.get(), reinterpret_cast<unsigned char *>(code.data()), &length, size_t(code.size())) == 1;
    HmacContext::require(ended && length == size_t(sha256Length), "HMAC-SHA256 finalisation failed");
    return code;
}

} // namespace kivora::Crypto
