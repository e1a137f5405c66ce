#pragma once

#include <exception>

namespace kivora::BindingLoss {

/// Whether `failure` says that this computer's binding to its household no longer holds: an
/// InactiveDeviceBinding, or a cloud refusal of the account itself (not authenticated,
/// permission withdrawn, zone deleted by its owner). Passing network trouble is not a loss.
bool isBindingLost(const std::exception_ptr &failure);

} // namespace kivora::BindingLoss
