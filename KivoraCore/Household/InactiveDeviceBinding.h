#pragma once

#include "KivoraCore/Foundation/KivoraError.h"

namespace kivora {

/// Thrown instead of PairingFailure when this computer's binding to its household no
/// longer holds (device zones, shares or assignment changed); callers tell the two apart by
/// type. The message is one sentence for the person.
class InactiveDeviceBinding : public KivoraError {
public:
    using KivoraError::KivoraError;
};

} // namespace kivora
