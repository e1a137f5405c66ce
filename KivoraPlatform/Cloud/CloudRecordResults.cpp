/*
 * Searches a batch's results by record id and gathers its errors into one.
 */
#include "KivoraPlatform/Cloud/CloudRecordResults.h"

namespace kivora {

// A linear search where the first match wins; the pointer leads into `results` and dangles once
// that list is changed or destroyed.
const CloudRecordResult *CloudRecordResults::find(const CloudRecordID &id) const
{
    for (const CloudRecordResult &result : results) {
        if (result.recordID == id)
            return &result;
    }
    return nullptr;
}

std::optional<CloudError> CloudRecordResults::partialFailure() const
{
    std::vector<CloudError::ItemError> failed;
    for (const CloudRecordResult &result : results) {
        if (result.error)
            failed.emplace_back(result.recordID, *result.error);
    }
    if (failed.empty())
        return std::nullopt;
    return CloudError::partialFailure(std::move(failed));
}

} // namespace kivora
