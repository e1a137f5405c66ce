#pragma once

#include "KivoraCore/Foundation/KivoraError.h"

namespace kivora {

/// A refusal of a parent-access operation: one sentence shown to the parent unchanged.
class AdminError : public KivoraError {
public:
    using KivoraError::KivoraError;
};

} // namespace kivora
