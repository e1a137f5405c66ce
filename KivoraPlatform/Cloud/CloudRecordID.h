#pragma once

#include "KivoraPlatform/Cloud/CloudZoneID.h"

#include <QHashFunctions>
#include <QString>

namespace kivora {

/// Names one record: its name inside its zone. Names are plain data; the store never reads
/// them as anything but text.
struct CloudRecordID {
    QString recordName;
    CloudZoneID zoneID;

    bool operator==(const CloudRecordID &) const = default;
};

inline size_t qHash(const CloudRecordID &id, size_t seed = 0)
{
    return qHashMulti(seed, id.recordName, id.zoneID);
}

} // namespace kivora
