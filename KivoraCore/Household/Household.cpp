#include "KivoraCore/Household/Household.h"

namespace kivora {

PINBinding Household::pinBinding() const
{
    return {QStringLiteral("admin-") + id.toString(QUuid::WithoutBraces).toUpper(), QString(), zone, id};
}

bool Household::isOtherAccountDevice(const HouseholdDevice &device) const
{
    return device.account != cloudOwner;
}

} // namespace kivora
