#pragma once

#include "KivoraPlatform/Authorization/AdministratorRight.h"
#include "KivoraPlatform/Biometrics/Biometrics.h"

#include <memory>

namespace kivora {

/// The desktop's fingerprint reader as parent access uses it.
std::unique_ptr<Biometrics> makeDesktopBiometrics();
/// The desktop's administrator right as parent access uses it.
std::unique_ptr<AdministratorRight> makeDesktopAdministratorRight();

} // namespace kivora
