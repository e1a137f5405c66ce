#pragma once

#include "KivoraPlatform/Cloud/CloudError.h"
#include "KivoraPlatform/Cloud/CloudRecord.h"
#include "KivoraPlatform/Cloud/CloudRecordID.h"

#include <QList>

#include <optional>

namespace kivora {

/// The outcome for one record id of a batch: the record (none for a deletion) or its error.
struct CloudRecordResult {
    CloudRecordID recordID;
    std::optional<CloudRecord> record;
    std::optional<CloudError> error;

    bool succeeded() const { return !error.has_value(); }
};

/// One result per record id, in the order of the request. An id may be missing (the
/// service did not confirm it); callers treat that as their own failure.
struct CloudRecordResults {
    QList<CloudRecordResult> results;

    /// The result for `id`, when the answer holds one.
    const CloudRecordResult *find(const CloudRecordID &id) const;
    /// A partial failure (2) carrying every failed id's error; none when nothing failed.
    std::optional<CloudError> partialFailure() const;
};

} // namespace kivora
