// The child computer's side of the older single-child pairing: how far this computer has
// come, with its two writes: the request while the family is unbound, and the receipt of
// the generation under which the parents bound it.

#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/Foundation/KivoraError.h"

// g++ 12 gives a coroutine's frame the linkage of its function (GCC bug 101118), and in a
// unity batch this file is not the main file: it warns of the frame's lambdas, awaiters and
// Qt's logging holders as if they were members of a class in a header. Only for this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"

namespace kivora {

namespace {

const QString childFamilyRecordName = QStringLiteral("family");

PairingFailure childFamilyMismatch()
{
    return PairingFailure(QStringLiteral("两份邀请的家庭或孩子账户不匹配。"));
}

/// Whether the share of `zone`, as this computer reads it, lets it in as the invited child.
bool holdsInvitedChildShare(const std::optional<CloudRecord> &read, FamilyZone zone)
{
    const std::optional<CloudShare> share = read ? CloudShare::fromRecord(*read) : std::nullopt;
    if (!share || share->publicPermission() != CloudShareParticipant::Permission::None)
        return false;
    const std::optional<CloudShareParticipant> me = share->currentUserParticipant();
    const auto expected = zone == FamilyZone::control ? CloudShareParticipant::Permission::ReadOnly
                                                      : CloudShareParticipant::Permission::ReadWrite;
    return me && me->role == CloudShareParticipant::Role::PrivateUser && me->permission == expected
        && me->acceptanceStatus == CloudShareParticipant::AcceptanceStatus::Accepted;
}

} // namespace

QCoro::Task<FamilyStatus> FamilyPairing::refreshChildStatus(QString installation, QString macName)
{
    const QString account = co_await accountRecordName();
    const QString accountCode = QStringLiteral("KV1.") + account;

    // One account on both sides reads its own zones; otherwise the zones it accepted.
    CloudDatabase source = m_container.privateDatabase();
    const CloudZoneID ownControl(FamilyZones::rawValue(FamilyZone::control));
    QSet<CloudZoneID> zones;
    const std::optional<CloudRecord> own = co_await record(childFamilyRecordName, ownControl, source);
    if (own && readFamilyIdentity(*own).childAccount == account) {
        zones = {ownControl, CloudZoneID(FamilyZones::rawValue(FamilyZone::activity))};
    } else {
        source = m_container.sharedDatabase();
        zones = co_await acceptedZones(account);
    }

    FamilyStatus status =
        FamilyStatus::withMessage(QStringLiteral("同一 iCloud 账户请先在家长手机创建家庭；不同账户请接受家长的两份邀请。"));
    status.accountCode = accountCode;
    if (zones.isEmpty())
        co_return status;
    const QString owner = zones.cbegin()->ownerName;
    if (std::any_of(zones.cbegin(), zones.cend(), [&](const CloudZoneID &zone) { return zone.ownerName != owner; }))
        throw PairingFailure(QStringLiteral("邀请来自不同共享者，请核对家庭。"));
    const CloudZoneID control(FamilyZones::rawValue(FamilyZone::control), owner);
    const CloudZoneID activity(FamilyZones::rawValue(FamilyZone::activity), owner);
    if (!zones.contains(control) || !zones.contains(activity)) {
        status.message = QStringLiteral("已接受一份邀请，请接受另一份。");
        co_return status;
    }

    const PairingFailure notYetThere(QStringLiteral("等待共享区中的家庭信息。"));
    const std::optional<CloudRecord> master = co_await record(childFamilyRecordName, control, source);
    if (!master)
        throw notYetThere;
    const std::optional<CloudRecord> copy = co_await record(childFamilyRecordName, activity, source);
    if (!copy)
        throw notYetThere;
    const FamilyIdentity family = readFamilyIdentity(*master);
    if (family.childAccount != account)
        throw childFamilyMismatch();
    if (readFamilyIdentity(*copy) != family)
        throw childFamilyMismatch();
    if (!control.isOwnedByCurrentUser()) {
        for (FamilyZone zone : FamilyZones::allCases) {
            const CloudZoneID zoneID = zone == FamilyZone::control ? control : activity;
            const std::optional<CloudRecord> share =
                co_await record(QString::fromLatin1(CloudShare::zoneWideShareRecordName), zoneID, source);
            if (!holdsInvitedChildShare(share, zone))
                throw PairingFailure(QStringLiteral("邀请已失效或共享权限不符。"));
        }
    }

    status = parentStatus(*master);
    status.sameAccount = control.isOwnedByCurrentUser();
    status.accountCode = accountCode;
    const FamilyBinding binding = checkBinding(*master, installation);
    if (binding.isBound()) {
        status.message = QStringLiteral("配对成功");
    } else {
        status.mac = macName;
        status.message = QStringLiteral("已提交请求，等待家长确认");
    }
    const auto confirm = [&](const CloudRecord &saved) {
        if (!binding.isBound())
            return;
        if (const auto made = saved.creationDate())
            status.receipt = Date(made->secondsSinceReferenceDate);
        status.pinBinding = legacyPINBinding(family, installation, *binding.generation, activity);
    };

    const std::optional<CloudRecord> existing = co_await record(binding.recordName(), activity, source);
    if (existing) {
        // A record under this name written for another family, computer or generation is
        // reported, never replaced.
        if (existing->recordType() != binding.recordType() || readableFamilyIdentity(*existing) != family
            || existing->valueAs<QString>(QStringLiteral("installation")) != installation
            || existing->valueAs<qint64>(QStringLiteral("generation")) != status.generation)
            throw PairingFailure(QStringLiteral("云端的配对记录不一致。"));
        confirm(*existing);
        co_return status;
    }
    CloudRecord made(binding.recordType(), CloudRecordID(binding.recordName(), activity));
    made.setValue(QStringLiteral("familyID"), family.familyID);
    made.setValue(QStringLiteral("childID"), family.childID);
    made.setValue(QStringLiteral("childAccount"), family.childAccount);
    made.setValue(QStringLiteral("installation"), installation);
    made.setValue(QStringLiteral("macName"), macName);
    made.setValue(QStringLiteral("generation"), status.generation);
    const CloudRecord saved = co_await source.saveRecord(made);
    confirm(saved);
    co_return status;
}

} // namespace kivora

#pragma GCC diagnostic pop
