#include "Kivora/ParentAccess/DesktopParentServices.h"

#include "Kivora/ParentAccess/UnavailableAdministratorRight.h"
#include "Kivora/ParentAccess/UnavailableBiometrics.h"

namespace kivora {

std::unique_ptr<Biometrics> makeDesktopBiometrics()
{
    return std::make_unique<UnavailableBiometrics>();
}

std::unique_ptr<AdministratorRight> makeDesktopAdministratorRight()
{
    return std::make_unique<UnavailableAdministratorRight>();
}

} // namespace kivora
