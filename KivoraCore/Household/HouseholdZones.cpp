// The zone operations of FamilyPairing: which database holds a zone, single-record reads,
// the household check, zone-wide shares, and this computer's assignment and endpoint.

#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/Household/Directory.h"
#include "KivoraCore/Household/InactiveDeviceBinding.h"
#include "KivoraPlatform/Cloud/CloudDatabaseReads.h"
#include "KivoraPlatform/Cloud/CloudShare.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"

#include <algorithm>

// g++ 12 gives a coroutine's frame the linkage of its function (GCC bug 101118), and in a
// unity batch this file is not the main file: it warns of the frame's lambdas, awaiters and
// Qt's logging holders as if they were members of a class in a header. Only for this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"

namespace kivora {

namespace {

using Permission = CloudShareParticipant::Permission;

const QString householdRecordName = QStringLiteral("household");

QString shareRecordName()
{
    return QString::fromLatin1(CloudShare::zoneWideShareRecordName);
}

[[noreturn]] void failBindingChanged()
{
    throw InactiveDeviceBinding(QStringLiteral("家庭或设备绑定已经变化。"));
}

/// Whether a device zone's marker record names the household `family`.
bool marksHousehold(const std::optional<CloudRecord> &marker, const QUuid &family)
{
    if (!marker)
        return false;
    const auto familyID = marker->valueAs<QString>(QStringLiteral("familyID"));
    return familyID && *familyID == uuidText(family);
}

/// Whether this computer holds the share of a device zone as it must: private, accepted,
/// with the permission the zone needs. A control-zone share that grants read-write access
/// also passes: the computer only reads there, and refusing it would strand the computer
/// on an invitation it has already accepted.
bool holdsDeviceShare(const std::optional<CloudRecord> &record, bool controlZone)
{
    const std::optional<CloudShare> share = record ? CloudShare::fromRecord(*record) : std::nullopt;
    if (!share || share->publicPermission() != Permission::None)
        return false;
    const std::optional<CloudShareParticipant> me = share->currentUserParticipant();
    if (!me || me->role != CloudShareParticipant::Role::PrivateUser
        || me->acceptanceStatus != CloudShareParticipant::AcceptanceStatus::Accepted)
        return false;
    if (controlZone)
        return me->permission == Permission::ReadOnly || me->permission == Permission::ReadWrite;
    return me->permission == Permission::ReadWrite;
}

/// Whether `participant`, not the owner, is on the share with exactly `permission`.
bool hasMember(const CloudShare &share, const QString &name, Permission permission)
{
    const QList<CloudShareParticipant> participants = share.participants();
    return std::any_of(participants.begin(), participants.end(), [&](const CloudShareParticipant &participant) {
        return participant.role != CloudShareParticipant::Role::Owner && participant.userRecordName == name
            && participant.permission == permission;
    });
}

/// Removes every participant but the owner who is not in `allowing`; whether any was removed.
bool removeOthers(CloudShare &share, const FamilyPairing::Allowed &allowing)
{
    bool removed = false;
    for (const CloudShareParticipant &participant : share.participants()) {
        if (participant.role == CloudShareParticipant::Role::Owner)
            continue;
        if (!participant.userRecordName || !allowing.contains(*participant.userRecordName)) {
            share.removeParticipant(participant);
            removed = true;
        }
    }
    return removed;
}

} // namespace

QCoro::Task<void> FamilyPairing::checkHousehold(QUuid id, CloudZoneID zone)
{
    const std::optional<CloudRecord> found = co_await record(householdRecordName, zone, database(zone));
    if (!found)
        throw PairingFailure(QStringLiteral("家庭授权已变化，请刷新。"));
    if (decodeRecordPayload<Directory>(*found).id != id)
        throw PairingFailure(QStringLiteral("家庭授权已变化，请刷新。"));
}

QCoro::Task<std::optional<QUrl>> FamilyPairing::zoneShare(CloudZoneID zone, Allowed allowing)
{
    const std::optional<CloudRecord> read = co_await record(shareRecordName(), zone, database(zone));
    std::optional<CloudShare> share = read ? CloudShare::fromRecord(*read) : std::nullopt;
    bool changed = false;
    if (share) {
        changed = share->publicPermission() != Permission::None;
    } else {
        if (allowing.isEmpty())
            co_return std::nullopt;
        share = CloudShare(zone);
        changed = true;
    }
    share->setPublicPermission(Permission::None);
    if (removeOthers(*share, allowing))
        changed = true;
    for (auto entry = allowing.cbegin(); entry != allowing.cend(); ++entry) {
        if (hasMember(*share, entry.key(), entry.value()))
            continue;
        CloudShareParticipant participant = co_await m_container.fetchShareParticipantForUser(entry.key());
        participant.permission = entry.value();
        share->addParticipant(participant);
        changed = true;
    }
    if (!changed)
        co_return share->url();
    co_await saveRecord(share->record());
    const std::optional<CloudRecord> saved = co_await record(shareRecordName(), zone, database(zone));
    const std::optional<CloudShare> savedShare = saved ? CloudShare::fromRecord(*saved) : std::nullopt;
    co_return savedShare ? savedShare->url() : std::nullopt;
}

QCoro::Task<MacAssignment> FamilyPairing::macAssignment(QUuid device, QUuid family, QUuid child, QString owner)
{
    const CloudZoneID control = DeviceZones::control(device, owner);
    // The markers, the child's record and the shares in one request (both zones have one
    // owner, so one database), checked and decoded on the container's worker: a pass reads
    // this for every child, and the window keeps drawing meanwhile.
    const QList<CloudRecordID> ids = macAssignmentIDs(device, child, owner);
    auto checked = [device, family, child, owner](const CloudRecordResults &answer) {
        return checkedMacAssignment(answer, device, family, child, owner);
    };
    try {
        co_return co_await database(control).fetchRecordsThenRead(ids, std::nullopt, std::move(checked));
    } catch (const CloudError &error) {
        if (!meansAbsentRecord(error))
            throw;
    }
    co_return checkedMacAssignment(std::nullopt, device, family, child, owner);
}

QList<CloudRecordID> FamilyPairing::macAssignmentIDs(const QUuid &device, const QUuid &child, const QString &owner)
{
    const CloudZoneID control = DeviceZones::control(device, owner);
    const CloudZoneID activity = DeviceZones::activity(device, owner);
    QList<CloudRecordID> ids{CloudRecordID(householdRecordName, control), CloudRecordID(householdRecordName, activity),
                             CloudRecordID(uuidText(child), control)};
    if (!activity.isOwnedByCurrentUser())
        ids += {CloudRecordID(shareRecordName(), control), CloudRecordID(shareRecordName(), activity)};
    return ids;
}

MacAssignment FamilyPairing::checkedMacAssignment(const std::optional<CloudRecordResults> &answer, const QUuid &device,
                                                  const QUuid &family, const QUuid &child, const QString &owner)
{
    const CloudZoneID control = DeviceZones::control(device, owner);
    const CloudZoneID activity = DeviceZones::activity(device, owner);
    // Checked in this order.
    if (!marksHousehold(answeredRecord(answer, CloudRecordID(householdRecordName, control)), family))
        failBindingChanged();
    if (!marksHousehold(answeredRecord(answer, CloudRecordID(householdRecordName, activity)), family))
        failBindingChanged();
    const std::optional<CloudRecord> childRecord = answeredRecord(answer, CloudRecordID(uuidText(child), control));
    if (!childRecord || childRecord->hasValue(QStringLiteral("withdrawn")))
        failBindingChanged();
    HouseholdChild assigned = decodeRecordPayload<HouseholdChild>(*childRecord);
    if (assigned.id != child || assigned.destination || assigned.device != device)
        throw InactiveDeviceBinding(QStringLiteral("这台设备的绑定已经变化。"));
    MacAssignment assignment{family, assigned, std::nullopt, false, activity};
    if (activity.isOwnedByCurrentUser())
        return assignment;
    const bool controlHeld = holdsDeviceShare(answeredRecord(answer, CloudRecordID(shareRecordName(), control)), true);
    if (!controlHeld
        || !holdsDeviceShare(answeredRecord(answer, CloudRecordID(shareRecordName(), activity)), false))
        throw InactiveDeviceBinding(QStringLiteral("设备共享权限有变化，请家长重新检查配对。"));
    return assignment;
}

QCoro::Task<std::optional<PairedMacEndpoint>> FamilyPairing::pairedEndpoint(QUuid installation)
{
    const QString account = co_await accountRecordName();
    CloudZoneID control = DeviceZones::control(installation, QString::fromLatin1(CloudZoneID::currentUserDefaultName));
    std::optional<CloudRecord> marker = co_await record(householdRecordName, control, database(control));
    if (!marker) {
        const std::optional<QString> remembered = m_defaults.optionalString(QStringLiteral("household.deviceOwner.") + account);
        if (remembered && !remembered->isEmpty()) {
            control = DeviceZones::control(installation, *remembered);
        } else {
            const std::optional<CloudZoneID> shared = co_await sharedZone(control.zoneName);
            if (!shared)
                co_return std::nullopt;
            control = *shared;
        }
        marker = co_await record(householdRecordName, control, database(control));
        if (!marker)
            co_return std::nullopt;
    }
    const auto familyText = marker->valueAs<QString>(QStringLiteral("familyID"));
    const QUuid family = familyText ? QUuid::fromString(*familyText) : QUuid();
    if (family.isNull())
        co_return std::nullopt;
    const CloudZoneID activity = DeviceZones::activity(installation, control.ownerName);
    const std::optional<CloudRecord> activityMarker = co_await record(householdRecordName, activity, database(activity));
    const auto activityFamily = activityMarker ? activityMarker->valueAs<QString>(QStringLiteral("familyID")) : std::nullopt;
    if (!activityFamily || *activityFamily != *familyText)
        throw InactiveDeviceBinding(QStringLiteral("请先接受这台电脑的两份设备邀请。"));
    co_return PairedMacEndpoint{family, installation, activity};
}

} // namespace kivora

#pragma GCC diagnostic pop
