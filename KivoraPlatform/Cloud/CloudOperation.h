#pragma once

namespace kivora {

/// The kinds of cloud operation, as faults name them.
enum class CloudOperation : int {
    AccountStatus = 1,
    FetchRecords = 2,
    ModifyRecords = 3,
    ZoneChanges = 4,
    DatabaseChanges = 5,
    Zones = 6,
    Subscriptions = 7,
    ShareMetadata = 8,
    AcceptShare = 9,
    ParticipantLookup = 10,
};

} // namespace kivora
