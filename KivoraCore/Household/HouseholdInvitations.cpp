#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/FamilyCloud/ShareInvitation.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"

namespace kivora {

namespace {

using InvitePermission = CloudShareParticipant::Permission;

const QString secondParentZoneName = QStringLiteral("KivoraParents");

PairingFailure invitationMismatch()
{
    return PairingFailure(QStringLiteral("邀请权限不符。"));
}

/// The permissions an invitation of `zoneName` may give this side; throws when the zone is
/// not one this side expects.
QList<InvitePermission> acceptedPermissions(const QString &zoneName, bool secondParent,
                                            const std::optional<QUuid> &installation)
{
    if (secondParent) {
        if (zoneName != secondParentZoneName)
            throw PairingFailure(QStringLiteral("请选择第二位家长的邀请。"));
        return {InvitePermission::ReadWrite};
    }
    const PairingFailure otherMac(QStringLiteral("邀请和这台电脑的安装标识不匹配。"));
    if (!installation)
        throw otherMac;
    if (zoneName == DeviceZones::control(*installation, {}).zoneName) {
        // A read-write control invitation is taken too; this computer only ever reads there.
        return {InvitePermission::ReadOnly, InvitePermission::ReadWrite};
    }
    if (zoneName == DeviceZones::activity(*installation, {}).zoneName)
        return {InvitePermission::ReadWrite};
    throw otherMac;
}

void checkInvitationForm(const CloudShareMetadata &metadata, const QList<InvitePermission> &permissions)
{
    if (!hasInvitationForm(metadata, permissions) || metadata.ownerUserRecordName.isEmpty())
        throw invitationMismatch();
}

} // namespace

QCoro::Task<void> FamilyPairing::acceptHouseholdShare(CloudShareMetadata metadata, bool secondParent,
                                                      std::optional<QUuid> installation)
{
    const QString zoneName = metadata.share.recordID().zoneID.zoneName;
    checkInvitationForm(metadata, acceptedPermissions(zoneName, secondParent, installation));
    if (metadata.participantStatus != CloudShareParticipant::AcceptanceStatus::Accepted)
        co_await m_container.acceptShare(metadata);
    const QString account = co_await accountRecordName();
    const QString prefix = secondParent ? QStringLiteral("household.parentOwner.") : QStringLiteral("household.deviceOwner.");
    m_defaults.set(prefix + account, metadata.ownerUserRecordName);
    // The parents' side takes this computer's signing key from its activity zone on its next
    // pass: published as soon as the zone is there.
    if (!secondParent && zoneName == DeviceZones::activity(*installation, {}).zoneName)
        co_await publishSigningKey(metadata.share.recordID().zoneID);
}

QCoro::Task<void> FamilyPairing::acceptHouseholdInvitation(QUrl url, bool secondParent, std::optional<QUuid> installation)
{
    const CloudShareMetadata metadata = co_await m_container.fetchShareMetadata(url);
    co_await acceptHouseholdShare(metadata, secondParent, installation);
}

} // namespace kivora
