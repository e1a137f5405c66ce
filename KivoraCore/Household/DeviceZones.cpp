#include "KivoraCore/Household/DeviceZones.h"

namespace kivora::DeviceZones {

QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

CloudZoneID control(const QUuid &device, const QString &owner)
{
    return CloudZoneID(QStringLiteral("KVControl-") + idText(device), owner);
}

CloudZoneID activity(const QUuid &device, const QString &owner)
{
    return CloudZoneID(QStringLiteral("KVActivity-") + idText(device), owner);
}

} // namespace kivora::DeviceZones
