#pragma once

namespace kivora {

/// Whether the account can use the cloud (the other platform's values).
enum class CloudAccountStatus : int {
    CouldNotDetermine = 0,
    Available = 1,
    Restricted = 2,
    NoAccount = 3,
    TemporarilyUnavailable = 4,
};

} // namespace kivora
