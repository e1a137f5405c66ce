#pragma once

#include <QByteArray>

#include <memory>

struct evp_mac_ctx_st;

namespace kivora::Crypto {

/// HMAC-SHA256 under one key for many messages: the key is set up once and the context is
/// started again for every message, which costs a fraction of `hmacSha256` per message.
/// Gives the same codes as `hmacSha256(key, message)`. One thread at a time.
class HmacSha256Signer {
public:
    /// Throws CryptoError when the context cannot be made or keyed.
    explicit HmacSha256Signer(const QByteArray &key);
    ~HmacSha256Signer();
    HmacSha256Signer(const HmacSha256Signer &) = delete;
    HmacSha256Signer &operator=(const HmacSha256Signer &) = delete;

    /// The 32-byte code of `size` bytes at `data`.
    QByteArray sign(const char *data, qsizetype size);
    QByteArray sign(const QByteArray &message) { return sign(message.constData(), message.size()); }

private:
    struct ContextDeleter {
        void operator()(evp_mac_ctx_st *context) const;
    };
    std::unique_ptr<evp_mac_ctx_st, ContextDeleter> m_context;
};

} // namespace kivora::Crypto
