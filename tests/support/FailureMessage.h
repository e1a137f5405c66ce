#pragma once

#include "KivoraCore/Foundation/KivoraError.h"

#include <QString>

#include <functional>

namespace kivora::test {

/// The sentence `call` throws as a PairingFailure; empty when it throws nothing.
inline QString pairingFailureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const PairingFailure &failure) {
        return failure.message();
    }
    return {};
}

} // namespace kivora::test
