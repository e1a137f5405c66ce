/*
 * Computes SHA-256 piece by piece in one OpenSSL digest context. The constructor starts the
 * context, addData() feeds it, and finalize() takes the digest and starts it again, while
 * digestSoFar() finalises a copy. Each OpenSSL step is checked, and a failure becomes a
 * CryptoError.
 */
#include "KivoraPlatform/Crypto/Sha256Hasher.h"

#include "KivoraPlatform/Crypto/Crypto.h"

#include <openssl/err.h>
#include <openssl/evp.h>

namespace kivora::Crypto {

namespace {

void requireDigestStep(bool ok, const char *what)
{
    if (!ok) {
        ERR_clear_error();
        throw CryptoError(what);
    }
}

} // namespace

void Sha256Hasher::ContextDeleter::operator()(evp_md_ctx_st *context) const
{
    EVP_MD_CTX_free(context);
}

Sha256Hasher::Sha256Hasher()
    : m_context(EVP_MD_CTX_new())
{
    requireDigestStep(m_context != nullptr, "cannot allocate a digest context");
    restart();
}

Sha256Hasher::~Sha256Hasher() = default;

void Sha256Hasher::restart()
{
    requireDigestStep(EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr) == 1, "cannot start SHA-256");
}

void Sha256Hasher::addData(const char *data, qsizetype length)
{
    // A negative length has to be stopped here, since as a size_t it would make OpenSSL read far
    // past the data.
    requireDigestStep(length >= 0, "cannot hash a negative length");
    requireDigestStep(EVP_DigestUpdate(m_context.get(), data, size_t(length)) == 1, "SHA-256 update failed");
}

QByteArray Sha256Hasher::finalize()
{
    QByteArray digest(sha256Length, Qt::Uninitialized);
    unsigned int digestLength = 0;
    requireDigestStep(EVP_DigestFinal_ex(m_context.get(), reinterpret_cast<unsigned char *>(digest.data()), &digestLength) == 1
                && digestLength == sha256Length,
            "SHA-256 finalisation failed");
    // A finalised context takes no more data until it is initialised again; the digest is already
    // in its own array.
    restart();
    return digest;
}

// With "a" added, this gives the digest of "a"; adding "b" and calling finalize() then gives that
// of "ab".
QByteArray Sha256Hasher::digestSoFar() const
{
    const std::unique_ptr<evp_md_ctx_st, ContextDeleter> copy(EVP_MD_CTX_new());
    // The null test comes first, so a failed allocation throws before the copy is tried.
    requireDigestStep(copy && EVP_MD_CTX_copy_ex(copy.get(), m_context.get()) == 1, "cannot copy a SHA-256 state");
    QByteArray digest(sha256Length, Qt::Uninitialized);
    unsigned int digestLength = 0;
    requireDigestStep(EVP_DigestFinal_ex(copy.get(), reinterpret_cast<unsigned char *>(digest.data()), &digestLength) == 1
                && digestLength == sha256Length,
            "SHA-256 finalisation failed");
    return digest;
}

} // namespace kivora::Crypto
