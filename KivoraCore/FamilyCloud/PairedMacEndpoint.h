#pragma once

#include "KivoraPlatform/Cloud/CloudZoneID.h"

#include <QUuid>

namespace kivora {

/// This computer as its family sees it once paired: the family, the computer's device id
/// and its activity zone ("KVActivity-" + the device id, owned by the parent who owns the
/// household zone). A plain value; it is never stored.
struct PairedMacEndpoint {
    QUuid family;
    QUuid device;
    CloudZoneID activity;

    bool operator==(const PairedMacEndpoint &) const = default;
};

} // namespace kivora
