/*
 * Gives tests a way to plant faults in the store of a folder. Each planting method fills in a
 * CloudFault and adds it through this object's own CloudStore; the faults then wait in the store
 * until an operation meets them. Which optional fields are set decides the kind of fault.
 */
#include "KivoraPlatform/Cloud/CloudFaults.h"

#include "KivoraPlatform/Cloud/CloudStore.h"

namespace kivora {

// Creates the store when the folder has none, so faults can be planted before the program first
// opens it.
CloudFaults::CloudFaults(const QString &folder)
    : m_store(std::make_unique<CloudStore>(folder, CloudSqlite::Opening::CreateWhenMissing))
{
}

// Defined here, where CloudStore is a complete type, as the unique_ptr needs to delete it.
CloudFaults::~CloudFaults() = default;

namespace CloudFaultsPlanting {
// Sets what the counted faults have in common; without an account the fault applies to any.
CloudFault fault(CloudOperation operation, std::optional<QString> account, int count)
{
    CloudFault planted;
    planted.operation = operation;
    planted.account = std::move(account);
    planted.count = count;
    return planted;
}
} // namespace CloudFaultsPlanting

void CloudFaults::failNext(CloudOperation operation, CloudErrorCode code, int count,
                           std::optional<double> retryAfterSeconds, std::optional<QString> account)
{
    CloudFault fault = CloudFaultsPlanting::fault(operation, std::move(account), count);
    fault.code = code;
    fault.retryAfterSeconds = retryAfterSeconds;
    m_store->addFault(fault);
}

void CloudFaults::dropResults(CloudOperation operation, int count, std::optional<QString> account)
{
    CloudFault fault = CloudFaultsPlanting::fault(operation, std::move(account), count);
    // No code is set, so the operation itself runs and only its answer loses results.
    fault.dropResults = true;
    m_store->addFault(fault);
}

void CloudFaults::delayNext(CloudOperation operation, int milliseconds, int count, std::optional<QString> account)
{
    CloudFault fault = CloudFaultsPlanting::fault(operation, std::move(account), count);
    fault.delayMilliseconds = milliseconds;
    m_store->addFault(fault);
}

void CloudFaults::failRecord(CloudOperation operation, const QString &recordName, CloudErrorCode code,
                             std::optional<double> retryAfterSeconds, int count, std::optional<QString> account)
{
    CloudFault fault = CloudFaultsPlanting::fault(operation, std::move(account), count);
    fault.code = code;
    fault.retryAfterSeconds = retryAfterSeconds;
    // The record name makes this a fault of one record: take() passes over it and takeForRecord()
    // finds it.
    fault.recordName = recordName;
    m_store->addFault(fault);
}

void CloudFaults::failZone(const QString &account, const QString &zoneOwner, const QString &zoneName,
                           CloudErrorCode code)
{
    // The operation keeps its default, which has no effect, since zoneFault() doesn't look for it.
    // The count of -1 is never used up, so the fault holds until clear().
    CloudFault fault;
    fault.account = account;
    fault.count = -1;
    fault.code = code;
    fault.zoneName = zoneName;
    fault.zoneOwner = zoneOwner;
    m_store->addFault(fault);
}

void CloudFaults::omitServerRecords(int count, std::optional<QString> account)
{
    // Planted on modifications, as that is where saves meet a changed server record. The conflict
    // is still reported, but without the server's copy.
    CloudFault fault = CloudFaultsPlanting::fault(CloudOperation::ModifyRecords, std::move(account), count);
    fault.omitServerRecord = true;
    m_store->addFault(fault);
}

void CloudFaults::expireChangeTokens()
{
    m_store->expireChangeTokens();
}

void CloudFaults::setAccountStatus(const QString &account, CloudAccountStatus status)
{
    m_store->setAccountStatus(account, status);
}

void CloudFaults::clear()
{
    m_store->clearFaults();
}

} // namespace kivora
