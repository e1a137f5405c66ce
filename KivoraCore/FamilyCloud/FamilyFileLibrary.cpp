// A child's study-file library in the cloud: its zone, share, link and access records (the
// creator's side), joining it and reading its access (the child's computer).
#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/Household/InactiveDeviceBinding.h"
#include "KivoraPlatform/Cloud/CloudError.h"
#include "KivoraPlatform/Crypto/Crypto.h"

namespace kivora {

namespace {

// A file zone holds the files of a single child, so one fixed name is enough for its access
// record. The creator writes it last in updateFileLibraryAccess, and libraryAccess reads it back.
const QString fileAccessRecordName = QStringLiteral("access");

// The child's id is part of the name because the household zone can hold the links of several
// children side by side.
QString fileLinkRecordName(const QUuid &child)
{
    return QStringLiteral("files-link-") + uuidText(child);
}

// The invitation behind a file link must be the zone-wide share of exactly this file zone,
// of its owner, private, in this program's container, for this account as a private user.
bool isFileLibraryInvitation(const CloudShareMetadata &metadata, const CloudZoneID &zone)
{
    using Participant = CloudShareParticipant;
    // An owner that is absent, or that has no user record name, fails the check: the zone's owner
    // must be positively confirmed.
    const std::optional<Participant> owner = metadata.share.owner();
    return metadata.containerIdentifier == FamilyPairing::containerIdentifier
        && metadata.share.recordID().zoneID.zoneName == zone.zoneName && owner && owner->userRecordName
        && *owner->userRecordName == zone.ownerName && metadata.share.publicPermission() == Participant::Permission::None
        && metadata.participantRole == Participant::Role::PrivateUser
        && metadata.share.recordID().recordName == QLatin1String(CloudShare::zoneWideShareRecordName);
}

// The first private-user participant of the household's share, when it has a user record.
std::optional<QString> fileLibrarySecondParent(const std::optional<CloudRecord> &shareRecord)
{
    const std::optional<CloudShare> share = shareRecord ? CloudShare::fromRecord(*shareRecord) : std::nullopt;
    if (!share)
        return std::nullopt;
    for (const CloudShareParticipant &participant : share->participants()) {
        if (participant.role == CloudShareParticipant::Role::PrivateUser)
            return participant.userRecordName;
    }
    return std::nullopt;
}

} // namespace

// Both sides work out the zone name from the two ids alone, so it never has to be sent. Only the
// owner part differs: it is the name by which the calling account knows the creator. Changing this
// format would cut every existing library off from its records.
CloudZoneID FamilyPairing::fileZone(const QUuid &family, const QUuid &child, const QString &owner)
{
    return CloudZoneID(QStringLiteral("KVFiles-") + uuidText(family) + QLatin1Char('-') + uuidText(child),
                       owner);
}

QCoro::Task<std::optional<LibraryAccess>> FamilyPairing::libraryAccess(CloudZoneID zone)
{
    const std::optional<CloudRecord> found = co_await record(fileAccessRecordName, zone, database(zone));
    if (!found)
        co_return std::nullopt;
    co_return decodeRecordPayload<LibraryAccess>(*found);
}

// Makes the file zone readable for this account and can be repeated at any time: each early return
// marks a state in which nothing is left to do. `link` is the zone in which to look for the
// share's address, and a missing link means that the creator's side has not written it yet.
QCoro::Task<void> FamilyPairing::joinFileLibrary(CloudZoneID zone, CloudZoneID link, QUuid child)
{
    // When the computer runs under the creator's own account, the zone is already its own and
    // there is no invitation to accept.
    if (zone.isOwnedByCurrentUser())
        co_return;
    // Once the share has been accepted, later calls end here and no longer depend on the link
    // record.
    if (co_await sharedZoneVisible(zone))
        co_return;
    const std::optional<CloudRecord> linkRecord = co_await record(fileLinkRecordName(child), link, database(link));
    if (!linkRecord)
        throw PairingFailure(QStringLiteral("正在等待家庭创建者同步文件库邀请。"));
    // The payload is a bare JSON string holding the fully encoded address, as
    // updateFileLibraryAccess writes it, not an object.
    const QUrl url(recordPayloadJson(*linkRecord).toString());
    const CloudShareMetadata metadata = co_await m_container.fetchShareMetadata(url);
    // This check has to come before the acceptance, or a link to some other share would already
    // have been joined when the mismatch shows.
    if (!isFileLibraryInvitation(metadata, zone))
        throw PairingFailure(QStringLiteral("文件库邀请与家庭不匹配。"));
    if (metadata.participantStatus != CloudShareParticipant::AcceptanceStatus::Accepted)
        co_await m_container.acceptShare(metadata);
}

// Brings the zone, its share, the link records and the access record in line with the household as
// it is now. Links and access are compared with what is stored and written only when they differ,
// so the call can be repeated. The access record comes last: if an earlier step throws, the old
// one stays in place and the next call carries on from there.
QCoro::Task<FileRecipient> FamilyPairing::updateFileLibraryAccess(Household household, QUuid child)
{
    co_await checkHousehold(household.id, household.zone);
    const CloudZoneID zone = fileZone(household.id, child, household.zone.ownerName);
    const std::optional<CloudRecord> childRecord = co_await record(uuidText(child), household.zone, QStringList());
    if (!childRecord)
        throw PairingFailure(QStringLiteral("找不到孩子档案。"));
    const HouseholdChild member = decodeRecordPayload<HouseholdChild>(*childRecord);

    const std::optional<CloudRecord> householdShare = co_await record(
        QString::fromLatin1(CloudShare::zoneWideShareRecordName), household.zone, database(household.zone));
    const std::optional<QString> secondParent = fileLibrarySecondParent(householdShare);
    // Stays empty when the child has another destination, names no device, or names one that the
    // household no longer lists. The recipient is then published without a device, and the
    // computer gets no share entry and no link.
    std::optional<HouseholdDevice> mac;
    if (!member.destination && member.device) {
        for (const HouseholdDevice &device : household.devices) {
            if (device.id == *member.device) {
                mac = device;
                break;
            }
        }
    }
    // A computer under the creator's own account reads the zone as its owner, so it must not be
    // invited as a participant.
    const bool macJoins = mac && mac->account != household.cloudOwner;

    // A missing access record is taken to mean that the zone may not exist yet. The zone has to be
    // saved before the share and the records are put in it.
    std::optional<CloudRecord> accessRecord = co_await record(fileAccessRecordName, zone, database(zone));
    std::optional<LibraryAccess> stored;
    if (accessRecord)
        stored = decodeRecordPayload<LibraryAccess>(*accessRecord);
    else
        co_await m_container.privateDatabase().saveZone(zone);

    Allowed allowed;
    // The computer only reads the library, while the second parent may also change it.
    if (macJoins)
        allowed.insert(mac->account, CloudShareParticipant::Permission::ReadOnly);
    if (secondParent)
        allowed.insert(*secondParent, CloudShareParticipant::Permission::ReadWrite);
    const std::optional<QUrl> address = co_await zoneShare(zone, allowed);
    if (address) {
        QList<CloudZoneID> linkZones{household.zone};
        // This is the zone that fileRecipient searches for the link. It is named here with the
        // current-user placeholder, because the creator owns it; the computer names the same zone
        // with the creator's account.
        if (macJoins)
            linkZones.append(DeviceZones::control(mac->id, QString::fromLatin1(CloudZoneID::currentUserDefaultName)));
        const QString addressText = address->toString(QUrl::FullyEncoded);
        for (const CloudZoneID &linkZone : linkZones) {
            std::optional<CloudRecord> linkRecord = co_await record(fileLinkRecordName(child), linkZone, database(linkZone));
            // An unchanged address is not saved again. Both sides of the comparison use the fully
            // encoded form, so the same URL gives the same text.
            if (linkRecord && recordPayloadJson(*linkRecord).toString() == addressText)
                continue;
            // Building on the fetched record makes the save an update of it; a new record is made
            // only where none exists.
            CloudRecord saved =
                linkRecord ? *linkRecord : CloudRecord(QStringLiteral("KVFileLink"), CloudRecordID(fileLinkRecordName(child), linkZone));
            setRecordPayload(saved, QJsonValue(addressText));
            co_await saveRecord(saved);
        }
    }

    const std::optional<QUuid> device = mac ? std::optional<QUuid>(mac->id) : std::nullopt;
    // The key lives as long as generation, device and second parent all stay the same. If the
    // stored generation is 3 and the child's is now 4, a new 32-byte secret is drawn; if only the
    // child's name changed, the record is rewritten with the old secret.
    const bool keepKey = stored && stored->recipient.generation == member.generation && stored->recipient.device == device
        && stored->secondParent == secondParent;
    const FileRecipient recipient{household.id,
                                  child,
                                  member.name,
                                  device,
                                  member.generation,
                                  keepKey ? stored->recipient.secret : Crypto::randomBytes(32),
                                  zone.ownerName};
    // The second parent is compared separately because it is stored beside the recipient, not
    // inside it.
    if (stored && stored->recipient == recipient && stored->secondParent == secondParent)
        co_return recipient;
    CloudRecord saved = accessRecord ? *accessRecord
                                     : CloudRecord(QStringLiteral("KVFileAccess"), CloudRecordID(fileAccessRecordName, zone));
    setRecordPayload(saved, LibraryAccess{recipient, secondParent}.toJson());
    co_await saveRecord(saved);
    co_return recipient;
}

// The computer's way to its recipient: join the library, read the access record, then hold it
// against the local assignment and binding. A library that is not ready and a binding that has
// changed give different messages, though both throw InactiveDeviceBinding.
QCoro::Task<FileRecipient> FamilyPairing::fileRecipient(MacAssignment assignment, MacActivityBinding binding)
{
    const HouseholdChild &child = assignment.child;
    const CloudZoneID zone = fileZone(binding.family, child.id, binding.zone.ownerName);
    const CloudZoneID control = DeviceZones::control(binding.installation, binding.zone.ownerName);
    co_await joinFileLibrary(zone, control, child.id);
    const std::optional<LibraryAccess> access = co_await libraryAccess(zone);
    const InactiveDeviceBinding notReady(QStringLiteral("家庭文件库尚未准备好，请在家长手机上打开 Kivora。"));
    // 32 is the length that updateFileLibraryAccess generates; a secret of any other length counts
    // as not ready.
    if (!access || access->recipient.family != binding.family || access->recipient.child != child.id
        || access->recipient.secret.size() != 32)
        throw notReady;
    const FileRecipient &published = access->recipient;
    // The record must name this very installation and the child's present generation. A child with
    // a destination is refused too, matching the creator's side, which then publishes no device.
    if (published.device != binding.installation || published.generation != child.generation || child.destination)
        throw InactiveDeviceBinding(QStringLiteral("文件库的电脑绑定已变化。"));
    // The owner is taken from the local zone, not from the published record: the creator may have
    // stored the current-user placeholder, which would mean a different account here.
    co_return FileRecipient{binding.family, child.id,          published.name, published.device,
                            published.generation, published.secret, zone.ownerName};
}

} // namespace kivora
