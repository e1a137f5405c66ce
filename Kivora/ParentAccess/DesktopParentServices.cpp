/*
 * Builds the fingerprint and administrator services of the desktop, both over the D-Bus system
 * bus, where fprintd and polkit are reached. The polkit action id is read from the standard user
 * defaults.
 */
#include "Kivora/ParentAccess/DesktopParentServices.h"

#include "KivoraPlatform/Authorization/PolkitAdministratorRight.h"
#include "KivoraPlatform/Biometrics/FprintdBiometrics.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"

#include <QDBusConnection>

namespace kivora {

std::unique_ptr<Biometrics> makeDesktopBiometrics()
{
    return std::make_unique<FprintdBiometrics>(QDBusConnection::systemBus());
}

std::unique_ptr<AdministratorRight> makeDesktopAdministratorRight()
{
    return std::make_unique<PolkitAdministratorRight>(
        QDBusConnection::systemBus(), PolkitAdministratorRight::configuredActionId(UserDefaults::standard()));
}

} // namespace kivora
