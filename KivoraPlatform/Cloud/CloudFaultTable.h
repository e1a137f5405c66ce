#pragma once

#include "KivoraPlatform/Cloud/CloudFault.h"

#include <optional>

namespace kivora {

class CloudSqlite;

/// The planted faults of a store (table "faults").
namespace CloudFaultTable {

void add(CloudSqlite &database, const CloudFault &fault);
/// Whether any fault is planted: the common case, none, costs one read.
bool anyPlanted(CloudSqlite &database);
/// Takes one use of the oldest fault of the whole operation for this account, in its own
/// transaction (so that it is used up even when the operation then fails and rolls back).
std::optional<CloudFault> take(CloudSqlite &database, CloudOperation operation, const QString &account);
/// Takes one use of the oldest fault for the record `recordName` in this operation, in its
/// own transaction.
std::optional<CloudFault> takeForRecord(CloudSqlite &database, CloudOperation operation, const QString &account,
                                        const QString &recordName);
/// The fault planted for every use of a zone by `account` (it holds until cleared).
std::optional<CloudFault> zoneFault(CloudSqlite &database, const QString &account, const QString &zoneOwner,
                                    const QString &zoneName);
void clear(CloudSqlite &database);

} // namespace CloudFaultTable

} // namespace kivora
