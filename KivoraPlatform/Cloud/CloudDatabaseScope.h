#pragma once

namespace kivora {

/// Which of an account's databases (the other platform's values): its own zones, or the
/// zones other owners shared with it.
enum class CloudDatabaseScope : int {
    Private = 2,
    Shared = 3,
};

} // namespace kivora
