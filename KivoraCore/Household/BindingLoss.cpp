/*
 * Sorts a stored exception into lost binding or not by rethrowing it and looking at its type.
 */
#include "KivoraCore/Household/BindingLoss.h"

#include "KivoraCore/Household/InactiveDeviceBinding.h"
#include "KivoraPlatform/Cloud/CloudError.h"

namespace kivora::BindingLoss {

bool isBindingLost(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const InactiveDeviceBinding &) {
        return true;
    } catch (const CloudError &error) {
        const CloudErrorCode code = error.code();
        // Other cloud codes give false, as does any exception of another type. `failure` must not
        // be null.
        return code == CloudErrorCode::NotAuthenticated || code == CloudErrorCode::PermissionFailure
            || code == CloudErrorCode::UserDeletedZone;
    } catch (...) {
        return false;
    }
}

} // namespace kivora::BindingLoss
