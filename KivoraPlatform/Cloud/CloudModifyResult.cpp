/*
 * Joins save and deletion results in a copy and derives one partial failure.
 */
#include "KivoraPlatform/Cloud/CloudModifyResult.h"

namespace kivora {

std::optional<CloudError> CloudModifyResult::partialFailure() const
{
    CloudRecordResults all = saveResults;
    all.results.append(deleteResults.results);
    return all.partialFailure();
}

} // namespace kivora
