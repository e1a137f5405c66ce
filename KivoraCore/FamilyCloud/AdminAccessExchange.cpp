// The cloud exchange of a parent-access request: this computer files a request in its
// activity zone and reads the answer from its control zone; a parent's device reads the
// open request and writes the answer.
#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/OperationCancelled.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/Household/InactiveDeviceBinding.h"

#include <algorithm>

namespace kivora {

namespace {

const QString requestRecordName = QStringLiteral("admin-access-request");
const QString replyRecordName = QStringLiteral("admin-access-reply");

QString expiredSubmission()
{
    return QStringLiteral("管理申请已失效，请重新申请。");
}

QString changedPairing()
{
    return QStringLiteral("管理申请或家庭配对已变化，请重新申请。");
}

QString changedHouseholdDevice()
{
    return QStringLiteral("这台电脑的家庭配对已变化。");
}

QString endedRequest()
{
    return QStringLiteral("这条管理申请已结束，请查看最新申请。");
}

CloudZoneID controlZoneOf(const PairedMacEndpoint &endpoint)
{
    return DeviceZones::control(endpoint.device, endpoint.activity.ownerName);
}

std::optional<AdminAccessReply> replyOf(const std::optional<CloudRecord> &record)
{
    if (!record)
        return std::nullopt;
    return decodeRecordPayload<AdminAccessReply>(*record);
}

bool listsDevice(const Household &household, const QUuid &device)
{
    return std::any_of(household.devices.cbegin(), household.devices.cend(),
                       [&device](const HouseholdDevice &entry) { return entry.id == device; });
}

} // namespace

QCoro::Task<void> FamilyPairing::submitAdminAccessRequest(AdminAccessRequest request, PairedMacEndpoint endpoint,
                                                          CancellationToken cancel)
{
    QCoro::Task<std::optional<CloudRecord>> fetching = record(requestRecordName, endpoint.activity, database(endpoint.activity));
    std::optional<CloudRecord> stored = co_await fetching;
    CloudRecord saving = stored ? *stored
                                : CloudRecord(adminAccessRequestType, CloudRecordID(requestRecordName, endpoint.activity));
    if (cancel.isCancelled())
        throw OperationCancelled();
    if (request.family != endpoint.family || request.device != endpoint.device || !request.isLive(Date::now()))
        throw PairingFailure(expiredSubmission());
    setRecordPayload(saving, request.toJson());
    QCoro::Task<CloudRecord> saved = saveRecord(saving);
    co_await saved;
}

QCoro::Task<void> FamilyPairing::withdrawAdminAccessRequest(AdminAccessRequest request, PairedMacEndpoint endpoint)
{
    QCoro::Task<std::optional<CloudRecord>> fetching = record(requestRecordName, endpoint.activity, database(endpoint.activity));
    std::optional<CloudRecord> stored = co_await fetching;
    if (!stored)
        co_return;
    AdminAccessRequest withdrawn = decodeRecordPayload<AdminAccessRequest>(*stored);
    // Only this very request: a newer one of the same computer stays live.
    if (!(withdrawn == request))
        co_return;
    withdrawn.withdrawn = true;
    setRecordPayload(*stored, withdrawn.toJson());
    QCoro::Task<CloudRecord> saved = saveRecord(*stored);
    co_await saved;
}

QCoro::Task<std::optional<bool>> FamilyPairing::adminAccessReply(AdminAccessRequest request, PairedMacEndpoint endpoint)
{
    const CloudZoneID control = controlZoneOf(endpoint);
    if (request.family != endpoint.family || request.device != endpoint.device)
        co_return std::nullopt;
    QCoro::Task<std::optional<CloudRecord>> fetchingReply = record(replyRecordName, control, database(control));
    const std::optional<AdminAccessReply> reply = replyOf(co_await fetchingReply);
    if (!reply)
        co_return std::nullopt;
    const std::optional<bool> answer = request.answer(reply, Date::now());
    if (!answer)
        co_return std::nullopt;
    // An answer counts only while this computer is still paired as the request says and
    // the request record still holds this very request.
    QCoro::Task<std::optional<PairedMacEndpoint>> pairing = pairedEndpoint(endpoint.device);
    const std::optional<PairedMacEndpoint> current = co_await pairing;
    if (!current || current->family != request.family || !(current->activity == endpoint.activity))
        throw InactiveDeviceBinding(changedPairing());
    QCoro::Task<std::optional<CloudRecord>> fetchingRequest =
        record(requestRecordName, endpoint.activity, database(endpoint.activity));
    const std::optional<CloudRecord> stored = co_await fetchingRequest;
    if (!stored || !(decodeRecordPayload<AdminAccessRequest>(*stored) == request))
        throw InactiveDeviceBinding(changedPairing());
    if (!request.isLive(Date::now()))
        co_return std::nullopt;
    co_return answer;
}

QCoro::Task<void> FamilyPairing::ensureAdminAccessSubscription(bool shared)
{
    QCoro::Task<void> ensuring = ensureSubscription(adminAccessRequestType, adminAccessSubscriptionID, shared);
    co_await ensuring;
}

QCoro::Task<std::optional<AdminAccessRequest>> FamilyPairing::pendingAdminAccessRequest(QUuid device, Household household)
{
    if (!listsDevice(household, device))
        co_return std::nullopt;
    const CloudZoneID activity = DeviceZones::activity(device, household.zone.ownerName);
    const CloudZoneID control = DeviceZones::control(device, household.zone.ownerName);
    QCoro::Task<std::optional<CloudRecord>> fetchingRequest = record(requestRecordName, activity, database(activity));
    const std::optional<CloudRecord> stored = co_await fetchingRequest;
    if (!stored)
        co_return std::nullopt;
    const AdminAccessRequest request = decodeRecordPayload<AdminAccessRequest>(*stored);
    if (request.family != household.id || request.device != device || !request.isLive(Date::now()))
        co_return std::nullopt;
    QCoro::Task<std::optional<CloudRecord>> fetchingReply = record(replyRecordName, control, database(control));
    const std::optional<AdminAccessReply> reply = replyOf(co_await fetchingReply);
    const Date now = Date::now();
    if (!request.isLive(now) || request.answer(reply, now))
        co_return std::nullopt;
    co_return request;
}

QCoro::Task<void> FamilyPairing::answerAdminAccessRequest(AdminAccessRequest request, bool approved, Household household)
{
    QCoro::Task<void> checking = checkHousehold(household.id, household.zone);
    co_await checking;
    const CloudZoneID control = DeviceZones::control(request.device, household.zone.ownerName);
    const CloudZoneID activity = DeviceZones::activity(request.device, household.zone.ownerName);
    if (request.family != household.id || !listsDevice(household, request.device))
        throw InactiveDeviceBinding(changedHouseholdDevice());
    QCoro::Task<std::optional<CloudRecord>> fetchingMarker =
        record(QStringLiteral("household"), control, database(control));
    const std::optional<CloudRecord> marker = co_await fetchingMarker;
    if (!marker || marker->valueAs<QString>(QStringLiteral("familyID")) != uuidText(household.id))
        throw InactiveDeviceBinding(changedHouseholdDevice());
    QCoro::Task<std::optional<CloudRecord>> fetchingReply = record(replyRecordName, control, database(control));
    const std::optional<CloudRecord> replyRecord = co_await fetchingReply;
    QCoro::Task<std::optional<CloudRecord>> fetchingRequest = record(requestRecordName, activity, database(activity));
    const std::optional<CloudRecord> stored = co_await fetchingRequest;
    if (!stored || !(decodeRecordPayload<AdminAccessRequest>(*stored) == request) || !request.isLive(Date::now()))
        throw PairingFailure(endedRequest());
    if (request.answer(replyOf(replyRecord), Date::now()))
        throw PairingFailure(endedRequest());
    CloudRecord saving = replyRecord ? *replyRecord
                                     : CloudRecord(adminAccessReplyType, CloudRecordID(replyRecordName, control));
    setRecordPayload(saving, AdminAccessReply{request, approved}.toJson());
    QCoro::Task<CloudRecord> saved = saveRecord(saving);
    co_await saved;
}

} // namespace kivora
