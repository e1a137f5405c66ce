/*
 * Wraps OpenSSL's AES-GCM, HMAC, SHA-256, PBKDF2, Ed25519 and random source for QByteArray,
 * turning failures into CryptoError. The AES functions check the key length and then share one
 * sealing and one opening core, sealGcmInto() and openGcmInto(), which work on raw pointers so
 * that the copying and in-place variants run the same code. A sealed box is laid out as nonce,
 * ciphertext, tag. No state is kept between calls except OpenSSL's per-thread error queue, which
 * fail() and the paths that refuse input empty, so that an old reason does not turn up in a later
 * message.
 */
#include "KivoraPlatform/Crypto/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>

namespace kivora::Crypto {

namespace {

// OpenSSL's update functions take int lengths; larger inputs go in pieces of this size.
constexpr qsizetype largestPiece = qsizetype(1) << 30;

// Reports the oldest queued OpenSSL error, usually the root cause, and drops the rest. With an
// empty queue the message is `what` alone.
[[noreturn]] void fail(const std::string &what)
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        throw CryptoError(what);
    char reason[256];
    ERR_error_string_n(code, reason, sizeof reason);
    throw CryptoError(what + " (" + reason + ")");
}

// Belongs directly around the OpenSSL call it checks: the reason is read from the thread's error
// queue, which another call in between could change.
void require(bool ok, const char *what)
{
    if (!ok)
        fail(what);
}

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

// data() detaches a shared array, so writing through this pointer does not touch other copies.
// Detaching can move the bytes: take the pointer after the last change to the array, not before.
unsigned char *bytes(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}

// Has to run before newGcmContext(), which trusts the key's size. The message names the lengths
// but no key bytes.
void requireKeyLength(const QByteArray &key, qsizetype length)
{
    if (key.size() != length)
        throw CryptoError("AES-GCM needs a " + std::to_string(length) + "-byte key, got " + std::to_string(key.size()));
}

// Frees the context on all paths, including when require() throws halfway. EVP_CIPHER_CTX_free
// also clears the key material the context holds.
struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

// Expects a checked key and a nonce of gcmNonceLength bytes, because OpenSSL gets bare pointers
// and reads as much as the cipher needs.
CipherContext newGcmContext(bool encrypt, const QByteArray &key, const QByteArray &nonce)
{
    CipherContext context(EVP_CIPHER_CTX_new());
    require(context != nullptr, "cannot allocate a cipher context");
    // A key of any size other than aes128KeyLength selects AES-256, which reads 32 bytes; a
    // shorter one would be read past its end.
    const EVP_CIPHER *cipher = key.size() == aes128KeyLength ? EVP_aes_128_gcm() : EVP_aes_256_gcm();
    // Set up in two steps: the cipher must be chosen before its nonce length can be set, and the
    // length must be set before the nonce is loaded.
    require(EVP_CipherInit_ex(context.get(), cipher, nullptr, nullptr, nullptr, encrypt ? 1 : 0) == 1,
            "cannot set up AES-GCM");
    require(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(gcmNonceLength), nullptr) == 1,
            "cannot set the GCM nonce length");
    // The -1 keeps the direction chosen in the first step.
    require(EVP_CipherInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(nonce), -1) == 1,
            "cannot set the AES-GCM key and nonce");
    return context;
}

// Feeds `input` through the cipher; with a null `output` the input is associated data.
void cipherUpdate(EVP_CIPHER_CTX *context, const unsigned char *input, qsizetype length, unsigned char *output)
{
    // With 2.5 GiB the pieces are 1, 1 and 0.5 GiB; GCM gives the same result however the input is
    // split. A length of 0 makes no call, so empty associated data is simply left out. `written`
    // is not needed, as GCM puts out as many bytes as it takes in.
    for (qsizetype done = 0; done < length;) {
        const int piece = int(std::min(largestPiece, length - done));
        int written = 0;
        require(EVP_CipherUpdate(context, output ? output + done : nullptr, &written, input + done, piece) == 1,
                "AES-GCM update failed");
        done += piece;
    }
}

// Writes the box of the `length` bytes at `plaintext` to `box`: the nonce, the ciphertext,
// the tag. `plaintext` may be `box` + 12, which seals in place.
void sealGcmInto(const unsigned char *plaintext, qsizetype length, unsigned char *box, const QByteArray &key,
                 const QByteArray &associatedData, const std::optional<QByteArray> &nonce)
{
    // A given nonce must never repeat under the same key: a repeat exposes the relation between
    // the plaintexts and allows tags to be forged. Leaving it out draws a random one.
    const QByteArray iv = nonce ? *nonce : randomBytes(gcmNonceLength);
    if (iv.size() != gcmNonceLength)
        throw CryptoError("AES-GCM needs a 12-byte nonce, got " + std::to_string(iv.size()));

    CipherContext context = newGcmContext(true, key, iv);
    // Fills the 12 bytes in front of the text, so sealing in place does not overwrite plaintext
    // that is still to be read.
    std::copy(iv.cbegin(), iv.cend(), box);
    unsigned char *ciphertext = box + gcmNonceLength;
    // GCM takes associated data before any text, and openGcmInto() must feed the same bytes in the
    // same order or the tag will not match.
    cipherUpdate(context.get(), bytes(associatedData), associatedData.size(), nullptr);
    cipherUpdate(context.get(), plaintext, length, ciphertext);
    int finalLength = 0;
    // For GCM this writes no bytes; it completes the tag, which can be read only afterwards.
    require(EVP_EncryptFinal_ex(context.get(), ciphertext + length, &finalLength) == 1, "AES-GCM sealing failed");
    require(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(gcmTagLength), ciphertext + length) == 1,
            "cannot read the GCM tag");
}

QByteArray sealGcmBox(const QByteArray &plaintext, const QByteArray &key, const QByteArray &associatedData,
                      const std::optional<QByteArray> &nonce)
{
    // The box is longer than the text by the nonce and the tag, so an empty plaintext still gives
    // a box that can be authenticated.
    QByteArray box(gcmNonceLength + plaintext.size() + gcmTagLength, Qt::Uninitialized);
    sealGcmInto(bytes(plaintext), plaintext.size(), bytes(box), key, associatedData, nonce);
    return box;
}

// Opens the `length`-byte box at `box` into `plaintext`, which may be `box` + 12 (in place).
void openGcmInto(const unsigned char *box, qsizetype length, unsigned char *plaintext, const QByteArray &key,
                 const QByteArray &associatedData)
{
    // Guards the subtraction below: a 5-byte box would give a negative ciphertext length and a tag
    // pointer in front of the box.
    if (length < gcmNonceLength + gcmTagLength)
        throw CryptoError("sealed box is too short: " + std::to_string(length) + " bytes");

    const qsizetype ciphertextLength = length - gcmNonceLength - gcmTagLength;
    CipherContext context = newGcmContext(false, key, QByteArray(reinterpret_cast<const char *>(box), gcmNonceLength));
    // The tag is taken before the cipher runs: an in-place open must not read it back changed.
    QByteArray tag(reinterpret_cast<const char *>(box) + length - gcmTagLength, gcmTagLength);
    cipherUpdate(context.get(), bytes(associatedData), associatedData.size(), nullptr);
    // The plaintext is written before the tag has been checked, so the output means nothing until
    // this function has returned normally.
    cipherUpdate(context.get(), box + gcmNonceLength, ciphertextLength, plaintext);
    require(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(gcmTagLength), bytes(tag)) == 1,
            "cannot set the GCM tag");
    int finalLength = 0;
    // The tag is compared here. A wrong key, a changed box and different associated data all end
    // in this one message, because GCM can't tell them apart.
    if (EVP_DecryptFinal_ex(context.get(), plaintext + ciphertextLength, &finalLength) != 1) {
        ERR_clear_error();
        throw CryptoError("sealed box failed authentication");
    }
}

QByteArray openGcmBox(const QByteArray &box, const QByteArray &key, const QByteArray &associatedData)
{
    // Repeats the check of openGcmInto() because the size of the new array is computed first and
    // would be negative for a short box.
    if (box.size() < gcmNonceLength + gcmTagLength)
        throw CryptoError("sealed box is too short: " + std::to_string(box.size()) + " bytes");
    QByteArray plaintext(box.size() - gcmNonceLength - gcmTagLength, Qt::Uninitialized);
    openGcmInto(bytes(box), box.size(), bytes(plaintext), key, associatedData);
    return plaintext;
}

} // namespace

QByteArray sealAesGcm(const QByteArray &plaintext, const QByteArray &key, const QByteArray &associatedData,
                      const std::optional<QByteArray> &nonce)
{
    requireKeyLength(key, aesKeyLength);
    return sealGcmBox(plaintext, key, associatedData, nonce);
}

QByteArray openAesGcm(const QByteArray &box, const QByteArray &key, const QByteArray &associatedData)
{
    requireKeyLength(key, aesKeyLength);
    return openGcmBox(box, key, associatedData);
}

// `plaintext` must have room for the box's size less the nonce and the tag; no length is passed,
// so this can't be checked here.
void openAesGcmInto(const QByteArray &box, char *plaintext, const QByteArray &key, const QByteArray &associatedData)
{
    requireKeyLength(key, aesKeyLength);
    // Stands outside the try block because the cleanup computes the same difference, and a
    // negative one cast to size_t would wipe far past the buffer.
    if (box.size() < gcmNonceLength + gcmTagLength)
        throw CryptoError("sealed box is too short: " + std::to_string(box.size()) + " bytes");
    auto *out = reinterpret_cast<unsigned char *>(plaintext);
    try {
        openGcmInto(bytes(box), box.size(), out, key, associatedData);
    } catch (...) {
        // The buffer is the caller's and may already hold unauthenticated plaintext.
        // OPENSSL_cleanse is used since a plain memset may be optimised away.
        OPENSSL_cleanse(out, size_t(box.size() - gcmNonceLength - gcmTagLength));
        throw;
    }
}

// The caller lays out `box` beforehand: `start` bytes that stay as they are, a gap for the nonce,
// the plaintext, and a gap for the tag. With `start` 4 and 100 bytes of text, the text begins at
// offset 16 and the array has 116 + gcmTagLength bytes.
void sealAesGcmInPlace(QByteArray &box, qsizetype start, const QByteArray &key, const QByteArray &associatedData)
{
    requireKeyLength(key, aesKeyLength);
    // What remains after the prefix and both gaps is taken as plaintext; 0 is allowed and seals an
    // empty text.
    const qsizetype plaintextLength = box.size() - start - gcmNonceLength - gcmTagLength;
    if (start < 0 || plaintextLength < 0)
        throw CryptoError("no room for the AES-GCM nonce and tag");
    unsigned char *at = bytes(box) + start;
    sealGcmInto(at + gcmNonceLength, plaintextLength, at, key, associatedData, std::nullopt);
}

void openAesGcmInPlace(QByteArray &box, const QByteArray &key, const QByteArray &associatedData)
{
    requireKeyLength(key, aesKeyLength);
    // Detaches when `box` is shared, so other copies keep the sealed bytes while this one is
    // decrypted over itself.
    unsigned char *at = bytes(box);
    openGcmInto(at, box.size(), at + gcmNonceLength, key, associatedData);
    // Cutting the front only moves the array's start; no bytes are copied.
    box.chop(gcmTagLength);
    box.remove(0, gcmNonceLength);
}

QByteArray sealAes128Gcm(const QByteArray &plaintext, const QByteArray &key, const QByteArray &associatedData)
{
    requireKeyLength(key, aes128KeyLength);
    return sealGcmBox(plaintext, key, associatedData, std::nullopt);
}

QByteArray openAes128Gcm(const QByteArray &box, const QByteArray &key, const QByteArray &associatedData)
{
    requireKeyLength(key, aes128KeyLength);
    return openGcmBox(box, key, associatedData);
}

QByteArray hmacSha256(const QByteArray &key, const QByteArray &message)
{
    // HMAC() takes the key length as an int, so a longer key would be cut by the cast. The message
    // length is a size_t and needs no check.
    if (key.size() > INT_MAX)
        throw CryptoError("HMAC key is too long");
    QByteArray mac(sha256Length, Qt::Uninitialized);
    unsigned int macLength = 0;
    require(HMAC(EVP_sha256(), key.constData(), int(key.size()), bytes(message), size_t(message.size()),
                 bytes(mac), &macLength) != nullptr && macLength == sha256Length,
            "HMAC-SHA256 failed");
    return mac;
}

QByteArray sha256(const QByteArray &data)
{
    QByteArray digest(sha256Length, Qt::Uninitialized);
    unsigned int digestLength = 0;
    require(EVP_Digest(data.constData(), size_t(data.size()), bytes(digest), &digestLength, EVP_sha256(), nullptr) == 1
                && digestLength == sha256Length,
            "SHA-256 failed");
    return digest;
}

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length)
{
    if (iterations < 1 || length < 1)
        throw CryptoError("PBKDF2 needs at least one iteration and one byte of output");
    // Both lengths are passed as int, so larger sizes are refused rather than narrowed.
    if (password.size() > INT_MAX || salt.size() > INT_MAX)
        throw CryptoError("PBKDF2 password or salt is too long");
    // Any positive `length` works, not just the digest size; PBKDF2 runs all the iterations again
    // for each further 32 bytes, so a longer output costs more time.
    QByteArray derived(length, Qt::Uninitialized);
    require(PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), bytes(salt), int(salt.size()),
                              iterations, EVP_sha256(), length, bytes(derived)) == 1,
            "PBKDF2-HMAC-SHA256 failed");
    return derived;
}

namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;

// The seed is the raw private key; OpenSSL derives the public half from it, so callers need to
// store nothing else.
Key ed25519PrivateKey(const QByteArray &seed)
{
    if (seed.size() != ed25519KeyLength)
        throw CryptoError("Ed25519 needs a 32-byte private key, got " + std::to_string(seed.size()));
    Key key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytes(seed), size_t(seed.size())));
    require(key != nullptr, "cannot load the Ed25519 private key");
    return key;
}

} // namespace

QByteArray ed25519PublicKey(const QByteArray &seed)
{
    const Key key = ed25519PrivateKey(seed);
    QByteArray publicKey(ed25519KeyLength, Qt::Uninitialized);
    // On entry the room in the buffer, on return the bytes written; a result of any other length
    // counts as a failure.
    size_t length = size_t(publicKey.size());
    require(EVP_PKEY_get_raw_public_key(key.get(), bytes(publicKey), &length) == 1 && length == size_t(ed25519KeyLength),
            "cannot read the Ed25519 public key");
    return publicKey;
}

QByteArray ed25519Sign(const QByteArray &seed, const QByteArray &message)
{
    const Key key = ed25519PrivateKey(seed);
    DigestContext context(EVP_MD_CTX_new());
    require(context != nullptr, "cannot allocate a signing context");
    // No digest is named because Ed25519 hashes internally. It also has no incremental form, hence
    // the single EVP_DigestSign call over the whole message.
    require(EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1, "cannot set up Ed25519 signing");
    QByteArray signature(ed25519SignatureLength, Qt::Uninitialized);
    size_t length = size_t(signature.size());
    require(EVP_DigestSign(context.get(), bytes(signature), &length, bytes(message), size_t(message.size())) == 1
                && length == size_t(ed25519SignatureLength),
            "Ed25519 signing failed");
    return signature;
}

bool ed25519Verify(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature)
{
    // Verification answers false for malformed input instead of throwing, unlike signing, so
    // callers have one refusal to handle.
    if (publicKey.size() != ed25519KeyLength || signature.size() != ed25519SignatureLength)
        return false;
    const Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(publicKey), size_t(publicKey.size())));
    DigestContext context(EVP_MD_CTX_new());
    // The order matters: && stops before a null key or context is used. EVP_DigestVerify may
    // return 0 or a negative value on failure, so each result is compared with 1 and not just
    // tested for truth.
    const bool valid = key && context
        && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1
        && EVP_DigestVerify(context.get(), bytes(signature), size_t(signature.size()), bytes(message),
                            size_t(message.size())) == 1;
    // A refused signature leaves its reason queued: it must not show up in a later failure.
    ERR_clear_error();
    return valid;
}

// A count of 0 gives an empty array. If the source fails, this throws, so the uninitialised buffer
// is never handed out.
QByteArray randomBytes(qsizetype count)
{
    if (count < 0)
        throw CryptoError("cannot make a negative number of random bytes");
    QByteArray random(count, Qt::Uninitialized);
    for (qsizetype done = 0; done < count;) {
        // RAND_bytes takes an int count, so 1.5 GiB is filled as 1 GiB and then 0.5 GiB.
        const int piece = int(std::min(largestPiece, count - done));
        require(RAND_bytes(bytes(random) + done, piece) == 1, "the secure random source failed");
        done += piece;
    }
    return random;
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    // Returns early on different sizes, so the lengths are not hidden, just the contents.
    // CRYPTO_memcmp takes the same time wherever the first difference lies, which matters when
    // comparing MACs or other secrets.
    if (a.size() != b.size())
        return false;
    return CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace kivora::Crypto
