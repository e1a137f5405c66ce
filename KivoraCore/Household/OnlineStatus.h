#pragma once

#include "KivoraCore/Profiles/DeviceStatus.h"

#include <optional>

namespace kivora {

/// A computer's status as the parents' lists show it: the activity reads "在线" and the
/// free-video usage is dropped; every other field stays. Absent stays absent.
std::optional<DeviceStatus> onlineStatus(const std::optional<DeviceStatus> &status);

} // namespace kivora
