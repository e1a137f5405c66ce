#pragma once

#include "KivoraPlatform/Cloud/CloudZoneID.h"

#include <QHashFunctions>
#include <QString>

#include <utility>

namespace kivora {

/// Names one record: its name inside its zone. Names are plain data; the store never reads
/// them as anything but text. No aggregate, for the reason CloudZoneID gives.
struct CloudRecordID {
    CloudRecordID() = default;
    CloudRecordID(QString recordName, CloudZoneID zoneID) : recordName(std::move(recordName)), zoneID(std::move(zoneID)) {}

    QString recordName;
    CloudZoneID zoneID;

    bool operator==(const CloudRecordID &) const = default;
};

inline size_t qHash(const CloudRecordID &id, size_t seed = 0)
{
    return qHashMulti(seed, id.recordName, id.zoneID);
}

} // namespace kivora
