/*
 * Edits a copy, so the caller's status keeps its own activity and free-video usage.
 */
#include "KivoraCore/Household/OnlineStatus.h"

namespace kivora {

std::optional<DeviceStatus> onlineStatus(const std::optional<DeviceStatus> &status)
{
    if (!status)
        return std::nullopt;
    DeviceStatus online = *status;
    online.activity = QStringLiteral("在线");
    online.freeVideoUsage.reset();
    return online;
}

} // namespace kivora
