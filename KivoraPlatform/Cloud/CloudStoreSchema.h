#pragma once

namespace kivora {

class CloudSqlite;

namespace CloudStoreSchema {

/// Creates the tables of the cloud store when they are missing (every process that opens
/// the folder runs it; it changes nothing in a store that has them).
void ensure(CloudSqlite &database);

} // namespace CloudStoreSchema

} // namespace kivora
