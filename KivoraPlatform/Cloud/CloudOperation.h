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

/// Whether operations of this kind only read (one read transaction serves them).
constexpr bool cloudOperationOnlyReads(CloudOperation operation)
{
    return operation == CloudOperation::FetchRecords || operation == CloudOperation::ZoneChanges
        || operation == CloudOperation::DatabaseChanges;
}

} // namespace kivora
