// The parents' pass over the household's computers: taking over an older single-child
// computer, keeping the device zones and links (creator), joining the device shares (second
// parent), then the admin PIN copies and every placed child's assignment.

#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/OperationCancelled.h"
#include "KivoraCore/Foundation/TaskFailure.h"
#include "KivoraPlatform/Cloud/CloudError.h"
#include "KivoraPlatform/Cloud/CloudContainerIdentifier.h"

#include <algorithm>
#include <exception>

namespace kivora {

namespace {

/// The household child the older pairing `status` took over, when the household does not
/// run it on that computer yet; its computer id is set in `installation`.
std::optional<HouseholdChild> olderChildToTakeOver(const Household &household, const std::optional<FamilyStatus> &status,
                                                   QUuid &installation)
{
    if (!status || !status->receipt)
        return std::nullopt;
    installation = QUuid::fromString(status->installation);
    const QUuid childID = QUuid::fromString(status->childID);
    if (installation.isNull() || childID.isNull())
        return std::nullopt;
    const auto child = std::find_if(household.children.begin(), household.children.end(),
                                    [&](const HouseholdChild &candidate) { return candidate.id == childID; });
    if (child == household.children.end())
        return std::nullopt;
    const bool listed = std::any_of(household.devices.begin(), household.devices.end(),
                                    [&](const HouseholdDevice &device) { return device.id == installation; });
    if (listed && child->device)
        return std::nullopt;
    return *child;
}

/// Whether the second parent holds `metadata` as the creator's private read-write share.
bool isParentDeviceShare(const CloudShareMetadata &metadata, const Household &household)
{
    using Permission = CloudShareParticipant::Permission;
    return metadata.containerIdentifier == QLatin1String(cloudContainerIdentifier) && !metadata.ownerUserRecordName.isEmpty()
        && metadata.ownerUserRecordName == household.zone.ownerName
        && metadata.participantRole == CloudShareParticipant::Role::PrivateUser
        && metadata.participantPermission == Permission::ReadWrite && metadata.share.publicPermission() == Permission::None;
}

/// Failures that no child of the pass can get past: the connection, the account, a busy
/// service, a cancelled pass. Any other failure (a record that does not decode, a refused
/// step, one computer's missing zone) belongs to the one child.
bool endsDevicePass(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const OperationCancelled &) {
        return true;
    } catch (const CloudError &error) {
        return error.isTransient() || error.code() == CloudErrorCode::NotAuthenticated
            || error.code() == CloudErrorCode::QuotaExceeded;
    } catch (...) {
        return false;
    }
}

} // namespace

QCoro::Task<void> FamilyPairing::acceptParentDeviceShares(Household household)
{
    for (const HouseholdDevice &device : household.devices) {
        for (const QString &address : device.links) {
            const CloudShareMetadata metadata = co_await m_container.fetchShareMetadata(QUrl(address));
            if (!isParentDeviceShare(metadata, household))
                throw PairingFailure(QStringLiteral("家长的设备访问权限尚未就绪。"));
            if (metadata.participantStatus != CloudShareParticipant::AcceptanceStatus::Accepted)
                co_await m_container.acceptShare(metadata);
        }
    }
}

QCoro::Task<QStringList> FamilyPairing::maintainDevices(Household household, std::optional<FamilyStatus> status)
{
    if (household.owner) {
        QUuid installation;
        if (const std::optional<HouseholdChild> child = olderChildToTakeOver(household, status, installation)) {
            const HouseholdDevice older{installation, status->mac, status->childAccount, {}, true, std::nullopt};
            co_await registerDevice(older, household);
            if (!child->device) {
                const ChildEdit assign = ChildEdit::assign(installation);
                co_await editChild(*child, household, assign);
            }
            // Links, PIN copies and assignment records follow on the next pass.
            co_return QStringList();
        }
        const QString me = co_await accountRecordName();
        co_await refreshDeviceLinks(household, me, household.secondParent);
    } else {
        co_await acceptParentDeviceShares(household);
    }
    co_await syncAdminPINVerifiers(household, status);

    QStringList problems;
    for (const HouseholdChild &child : household.children) {
        if (!child.device && !child.previousDevice)
            continue;
        std::exception_ptr failure;
        try {
            co_await reconcileAssignment(child, child.device, household);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            if (endsDevicePass(failure))
                std::rethrow_exception(failure);
            problems.append(problemLine(child.name, failure));
        }
    }
    co_return problems;
}

} // namespace kivora
