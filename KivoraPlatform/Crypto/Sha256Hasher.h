#pragma once

#include <QByteArray>

#include <memory>

struct evp_md_ctx_st;

namespace kivora::Crypto {

/// SHA-256 over data that arrives in pieces (a whole file read in blocks).
/// After `finalize()` the hasher starts over, ready for new data.
class Sha256Hasher {
public:
    Sha256Hasher();
    ~Sha256Hasher();
    Sha256Hasher(const Sha256Hasher &) = delete;
    Sha256Hasher &operator=(const Sha256Hasher &) = delete;

    void addData(const char *data, qsizetype length);
    void addData(const QByteArray &data) { addData(data.constData(), data.size()); }

    /// The 32-byte digest of everything added since construction or the last finalize.
    QByteArray finalize();
    /// The 32-byte digest of everything added so far; the hasher goes on from there.
    QByteArray digestSoFar() const;

private:
    void restart();

    struct ContextDeleter {
        void operator()(evp_md_ctx_st *context) const;
    };
    std::unique_ptr<evp_md_ctx_st, ContextDeleter> m_context;
};

} // namespace kivora::Crypto
