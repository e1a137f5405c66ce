#pragma once

#include "KivoraPlatform/Cloud/CloudRecordResults.h"

namespace kivora {

/// How the service stores a record that it already holds.
enum class CloudSavePolicy : int {
    /// Refused with ServerRecordChanged (14) unless the record's change tag is the server's;
    /// then only the record's changed keys are written over the server's copy.
    IfServerRecordUnchanged = 0,
    /// Only the record's changed keys are written over the server's copy.
    ChangedKeys = 1,
    /// Every field of the server's copy is replaced.
    AllKeys = 2,
};

/// The answer to one modification: a result per saved record and per deleted id.
struct CloudModifyResult {
    CloudRecordResults saveResults;
    CloudRecordResults deleteResults;

    /// A partial failure (2) with every failed save and deletion; none when all succeeded.
    std::optional<CloudError> partialFailure() const;
};

} // namespace kivora
