#pragma once

#include "KivoraPlatform/Cloud/CloudError.h"
#include "KivoraPlatform/Cloud/CloudOperation.h"

#include <QString>

#include <optional>

namespace kivora {

/// A failure that tests plant in the store: the next `count` operations of one kind (of one
/// account, or of every account) are delayed, lose some per-record results, or fail with a
/// service error. Faults live in the store, so they reach every process on the folder.
struct CloudFault {
    CloudOperation operation = CloudOperation::FetchRecords;
    /// None: any account.
    std::optional<QString> account;
    int count = 1;
    /// The error the operation fails with; none to let it run.
    std::optional<CloudErrorCode> code;
    std::optional<double> retryAfterSeconds;
    /// Every second record id of the answer is left out (the first one always).
    bool dropResults = false;
    /// Milliseconds the operation waits before it runs; the caller's thread stays free.
    int delayMilliseconds = 0;

    /// The service error this fault stands for, when it has a code.
    std::optional<CloudError> error() const;
};

} // namespace kivora
