#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

struct evp_mac_ctx_st;

namespace kivora::Crypto {

/// HMAC-SHA256 of a message given in pieces, whose code can be taken after any piece while
/// the message goes on: a record that only grows is signed by adding what it gained instead
/// of its whole bytes again. Gives the code `hmacSha256(key, every piece so far)`. A copy
/// goes on apart from the original. One thread at a time.
class HmacSha256Stream {
public:
    /// Throws CryptoError when the context cannot be made or keyed.
    explicit HmacSha256Stream(const QByteArray &key);
    HmacSha256Stream(const HmacSha256Stream &other);
    HmacSha256Stream &operator=(const HmacSha256Stream &other);
    HmacSha256Stream(HmacSha256Stream &&) noexcept;
    HmacSha256Stream &operator=(HmacSha256Stream &&) noexcept;
    ~HmacSha256Stream();

    void append(QByteArrayView bytes);
    /// The 32-byte code of the message so far.
    QByteArray code() const;

private:
    struct ContextDeleter {
        void operator()(evp_mac_ctx_st *context) const;
    };
    std::unique_ptr<evp_mac_ctx_st, ContextDeleter> m_context;
};

} // namespace kivora::Crypto
