#pragma once

#include <stdexcept>

namespace kivora {

/// A journal read stopped because its caller no longer wants the result; never shown.
class JournalReadCancelled : public std::runtime_error {
public:
    JournalReadCancelled() : std::runtime_error("The journal read was cancelled") {}
};

} // namespace kivora
