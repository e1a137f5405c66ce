#pragma once

#include <chrono>
#include <functional>

namespace kivora {

class Database;

/// How a DatabaseQueue sets up its connection. The default is what every store uses:
/// foreign keys and WAL are always on; only these settings vary.
struct DatabaseConfiguration {
    /// Runs on the new connection before anything else uses it (migrations included), e.g. to
    /// register custom SQL functions. A thrown exception fails the opening unchanged.
    std::function<void(Database &)> prepareConnection;
    /// How long a statement waits for a lock held by another process before SQLITE_BUSY.
    std::chrono::milliseconds busyTimeout = std::chrono::seconds(5);
};

} // namespace kivora
