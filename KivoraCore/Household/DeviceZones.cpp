/*
 * Derives a computer's two zone names from its id alone, so code holding the id and owner needs no
 * lookup.
 */
#include "KivoraCore/Household/DeviceZones.h"

#include "KivoraCore/Foundation/UuidText.h"

namespace kivora::DeviceZones {

CloudZoneID control(const QUuid &device, const QString &owner)
{
    return CloudZoneID(QStringLiteral("KVControl-") + uuidText(device), owner);
}

CloudZoneID activity(const QUuid &device, const QString &owner)
{
    return CloudZoneID(QStringLiteral("KVActivity-") + uuidText(device), owner);
}

} // namespace kivora::DeviceZones
