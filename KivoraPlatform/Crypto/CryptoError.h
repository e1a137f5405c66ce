#pragma once

#include <stdexcept>

namespace kivora::Crypto {

/// Raised by every crypto operation that cannot give a trustworthy result: a key or
/// nonce of the wrong length, a sealed box that is too short or fails its tag check,
/// a random source that did not deliver, or an error inside the crypto library.
class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kivora::Crypto
