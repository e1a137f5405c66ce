#pragma once

#include "KivoraPlatform/Cloud/CloudFault.h"

#include <optional>

namespace kivora {

class CloudSqlite;

/// The planted faults of a store (table "faults").
namespace CloudFaultTable {

void add(CloudSqlite &database, const CloudFault &fault);
/// Takes one use of the oldest fault for this operation and account, in its own transaction
/// (so that it is used up even when the operation then fails and rolls back).
std::optional<CloudFault> take(CloudSqlite &database, CloudOperation operation, const QString &account);
void clear(CloudSqlite &database);

} // namespace CloudFaultTable

} // namespace kivora
