#pragma once

#include "KivoraPlatform/Cloud/CloudError.h"
#include "KivoraPlatform/Cloud/CloudOperation.h"

#include <QString>

#include <optional>

namespace kivora {

/// A failure that tests plant in the store. Faults live in the store, so they reach every
/// process on the folder; each is for one account, or for every account. Three kinds:
/// - of a whole operation: the next `count` operations of one kind are delayed, lose some
///   per-record results, give their conflicts without the server's record, or fail;
/// - of one record (`recordName`): in the next `count` answers of a fetch or modify that
///   hold that record, its own result is the error (a modify leaves it unwritten), the rest
///   of the answer is as usual;
/// - of one zone (`zoneName`, `zoneOwner` the owner's account): every use of the zone fails
///   with the error until the faults are cleared, per record inside a fetch or modify.
struct CloudFault {
    CloudOperation operation = CloudOperation::FetchRecords;
    /// None: any account.
    std::optional<QString> account;
    /// Uses left; below zero, until cleared.
    int count = 1;
    /// The error the operation fails with; none to let it run.
    std::optional<CloudErrorCode> code;
    std::optional<double> retryAfterSeconds;
    /// Every second record id of the answer is left out (the first one always).
    bool dropResults = false;
    /// Milliseconds the operation waits before it runs; the caller's thread stays free.
    int delayMilliseconds = 0;
    /// ServerRecordChanged (14) results of the answer lose the server's record.
    bool omitServerRecord = false;
    std::optional<QString> recordName;
    std::optional<QString> zoneName;
    std::optional<QString> zoneOwner;

    /// The service error this fault stands for, when it has a code.
    std::optional<CloudError> error() const;
};

} // namespace kivora
