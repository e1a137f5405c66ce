/*
 * Turns a planted fault into its service error; one without a code, such as a pure delay, gives
 * none.
 */
#include "KivoraPlatform/Cloud/CloudFault.h"

namespace kivora {

std::optional<CloudError> CloudFault::error() const
{
    if (!code)
        return std::nullopt;
    CloudError error(*code, QStringLiteral("Injected failure"));
    error.setRetryAfterSeconds(retryAfterSeconds);
    return error;
}

} // namespace kivora
