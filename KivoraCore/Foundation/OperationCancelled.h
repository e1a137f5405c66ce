#pragma once

#include <stdexcept>

namespace kivora {

/// An operation stopped because its caller cancelled it or went away; never shown.
class OperationCancelled : public std::runtime_error {
public:
    OperationCancelled() : std::runtime_error("The operation was cancelled") {}
};

} // namespace kivora
