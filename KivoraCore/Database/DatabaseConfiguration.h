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
    /// Pages in the write-ahead log past which a commit asks the queue's worker for a passive
    /// checkpoint, made through a connection of the worker's own, so that a commit does not
    /// copy the log into the database itself. 0 keeps SQLite's automatic checkpoint, which
    /// the commit that passes 1,000 pages runs.
    int backgroundCheckpointPages = 0;
    /// With backgroundCheckpointPages: the pages past which a commit checkpoints passively
    /// itself after all, as the automatic checkpoint would, should the worker fall behind.
    int committingCheckpointPages = 10000;
};

} // namespace kivora
