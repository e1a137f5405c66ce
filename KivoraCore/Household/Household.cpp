/*
 * Derives the admin PIN's binding and the other-account check from the household's own fields.
 */
#include "KivoraCore/Household/Household.h"

#include "KivoraCore/Foundation/UuidText.h"

namespace kivora {

PINBinding Household::pinBinding() const
{
    // The first value becomes the scope, which syncAdminPINVerifiers uses as the record name.
    return {QStringLiteral("admin-") + uuidText(id), QString(), zone, id};
}

bool Household::isOtherAccountDevice(const HouseholdDevice &device) const
{
    return device.account != cloudOwner;
}

} // namespace kivora
