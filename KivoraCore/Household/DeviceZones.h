#pragma once

#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraPlatform/Cloud/CloudZoneID.h"

#include <QString>
#include <QUuid>

namespace kivora {

/// The names of a household computer's two device zones, both owned by the parent who
/// created them: "KVControl-<id>" (the parents write, the computer reads) and
/// "KVActivity-<id>" (the computer writes, the parents read).
namespace DeviceZones {

CloudZoneID control(const QUuid &device, const QString &owner);
CloudZoneID activity(const QUuid &device, const QString &owner);

} // namespace DeviceZones

} // namespace kivora
