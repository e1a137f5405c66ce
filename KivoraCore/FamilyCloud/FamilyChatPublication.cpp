/*
 * Publishes what the chat's access check reads: the phone directory in the household zone, the
 * link records, and an "access" record in each child's chat zone. A phone first registers itself
 * in the directory; updateChatAccess then copies the directory to the children's zones. The
 * household's creator also retires phones, creates and shares zones and writes links, while the
 * other parent only refreshes the directory in access records that exist. Links and access records
 * are read first and left alone when nothing would change, so the update can be run repeatedly.
 */
#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"

#include <algorithm>

namespace kivora {

namespace {

const QString chatAccessName = QStringLiteral("access");

// The user record name of the household share's first private participant, the second parent.
std::optional<QString> chatSecondParent(const std::optional<CloudRecord> &shareRecord)
{
    const std::optional<CloudShare> share = shareRecord ? CloudShare::fromRecord(*shareRecord) : std::nullopt;
    if (!share)
        return std::nullopt;
    for (const CloudShareParticipant &participant : share->participants()) {
        // The first private participant decides, even if it has no user record name yet; the
        // result is then empty, as if there were no second parent.
        if (participant.role == CloudShareParticipant::Role::PrivateUser)
            return participant.userRecordName;
    }
    return std::nullopt;
}

// An empty `device` equals no entry's id, so a child without a computer gives nullopt.
std::optional<HouseholdDevice> chatChildComputer(const Household &household, const std::optional<QUuid> &device)
{
    const auto found = std::find_if(household.devices.cbegin(), household.devices.cend(),
                                    [&device](const HouseholdDevice &entry) { return entry.id == device; });
    if (found == household.devices.cend())
        return std::nullopt;
    return *found;
}

} // namespace

QCoro::Task<FamilyPairing::ChatPhones> FamilyPairing::chatPhones(Household household)
{
    co_await checkHousehold(household.id, household.zone);
    const QString name = QStringLiteral("chat-phones-") + uuidText(household.id);
    const std::optional<CloudRecord> found = co_await record(name, household.zone, database(household.zone));
    if (found)
        co_return ChatPhones{*found, decodeRecordPayload<ChatDirectory>(*found)};
    // A record made here has no change tag until it is saved, which is how updateChatAccess
    // recognises that no phone was ever registered.
    co_return ChatPhones{CloudRecord(QStringLiteral("KVChatPhones"), CloudRecordID(name, household.zone)), ChatDirectory()};
}

QCoro::Task<std::pair<QString, ChatDirectory>> FamilyPairing::chatPhoneDirectory(Household household)
{
    const QString account = co_await accountRecordName();
    const ChatPhones phones = co_await chatPhones(household);
    co_return std::pair{account, phones.directory};
}

// The change is made on the directory just read and saved in the record it came from, so the save
// carries that record's change tag.
QCoro::Task<void> FamilyPairing::registerChatPhone(QUuid phone, QString name, std::optional<ChatContact> replacing,
                                                   std::optional<ChatContact> expected, Household household)
{
    const QString account = co_await accountRecordName();
    ChatPhones phones = co_await chatPhones(household);
    phones.directory.registerPhone(phone, account, name, replacing, expected);
    setRecordPayload(phones.record, phones.directory.toJson());
    co_await saveRecord(phones.record);
}

// Saves `access` into `record`, or into a new record when there is none. The caller passes the
// record it read, so its other fields are kept.
QCoro::Task<void> FamilyPairing::saveChatAccess(ChatAccess access, std::optional<CloudRecord> record, CloudZoneID zone)
{
    if (record) {
        const ChatAccess stored = decodeRecordPayload<ChatAccess>(*record);
        // One older number is enough to drop the write: against a stored revision 5 with directory
        // version 3, revision 6 with directory version 2 is not saved. Equal numbers with
        // different content are saved.
        if (stored == access || access.revision < stored.revision
            || access.directory.version < stored.directory.version)
            co_return;
    } else {
        record = CloudRecord(QStringLiteral("KVChatAccess"), CloudRecordID(chatAccessName, zone));
    }
    setRecordPayload(*record, access.toJson());
    co_await saveRecord(*record);
}

QCoro::Task<void> FamilyPairing::saveChatLink(QUrl url, QUuid child, CloudZoneID zone)
{
    const QString name = QStringLiteral("chat-link-") + uuidText(child);
    std::optional<CloudRecord> link = co_await record(name, zone, database(zone));
    const QString address = url.toString(QUrl::FullyEncoded);
    if (link) {
        // Compared in the fully encoded form that is also stored; another form of the same URL
        // would cause a save on every run.
        if (recordPayloadJson(*link).toString() == address)
            co_return;
    } else {
        link = CloudRecord(QStringLiteral("KVChatLink"), CloudRecordID(name, zone));
    }
    setRecordPayload(*link, QJsonValue(address));
    co_await saveRecord(*link);
}

QCoro::Task<void> FamilyPairing::updateChatAccess(Household household)
{
    ChatPhones phones = co_await chatPhones(household);
    // Without a registered phone there is nothing to share, so no chat zones are created.
    if (phones.record.recordChangeTag().isEmpty())
        co_return;
    // The zones belong to the creator, so the other parent joins them by link and skips a child
    // whose access record does not exist yet.
    if (!household.owner) {
        for (const HouseholdChild &child : household.children) {
            const CloudZoneID zone = chatZoneID(household.id, child.id, household.zone.ownerName);
            co_await joinChatZone(zone, household.zone, child.id);
            const std::optional<CloudRecord> found = co_await record(chatAccessName, zone, database(zone));
            if (!found)
                continue;
            ChatAccess access = decodeRecordPayload<ChatAccess>(*found);
            // Only the directory is replaced; device, generation and revision stay as the creator
            // wrote them. The revision is therefore equal, and the directory version alone decides
            // whether the copy is outdated.
            access.directory = phones.directory;
            co_await saveChatAccess(access, found, zone);
        }
        co_return;
    }
    const std::optional<CloudRecord> shareRecord = co_await record(
        QString::fromLatin1(CloudShare::zoneWideShareRecordName), household.zone, database(household.zone));
    const std::optional<QString> secondParent = chatSecondParent(shareRecord);
    ChatDirectory directory = phones.directory;
    // Without a second parent, only the creator's account remains allowed.
    QSet<QString> allowed{household.cloudOwner};
    if (secondParent)
        allowed.insert(*secondParent);
    directory.retire(allowed);
    // The household's directory is saved before the copies below: if this save fails, no child's
    // zone gets a directory that the household lacks.
    if (directory != phones.directory) {
        setRecordPayload(phones.record, directory.toJson());
        co_await saveRecord(phones.record);
    }
    for (const HouseholdChild &listed : household.children) {
        const std::optional<CloudRecord> childRecord =
            co_await record(uuidText(listed.id), household.zone, QStringList());
        if (!childRecord)
            continue;
        // The child's own record is decoded here instead of using `listed`, so device, generation
        // and revision come from what is stored now.
        const HouseholdChild child = decodeRecordPayload<HouseholdChild>(*childRecord);
        const std::optional<HouseholdDevice> computer = chatChildComputer(household, child.device);
        const CloudZoneID zone = chatZoneID(household.id, child.id, household.zone.ownerName);
        const std::optional<CloudRecord> found = co_await record(chatAccessName, zone, database(zone));
        // The zone has to exist before it can be shared or take the access record. A run that
        // stopped before saving that record comes through here again.
        if (!found)
            co_await m_container.privateDatabase().saveZone(zone);
        Allowed grants;
        if (computer)
            grants.insert(computer->account, CloudShareParticipant::Permission::ReadWrite);
        if (secondParent)
            grants.insert(*secondParent, CloudShareParticipant::Permission::ReadWrite);
        // The creator owns the zone and needs no grant. If the child's computer uses the creator's
        // account, only the second parent is left in `grants`.
        grants.remove(household.cloudOwner);
        if (const std::optional<QUrl> url = co_await zoneShare(zone, grants)) {
            // Each link goes where joinChatZone looks for it: the household zone for a phone, the
            // computer's control zone for a computer. The creator's own account needs neither.
            if (secondParent)
                co_await saveChatLink(*url, child.id, household.zone);
            if (computer && computer->account != household.cloudOwner)
                co_await saveChatLink(*url, child.id, DeviceZones::control(computer->id, QString::fromLatin1(CloudZoneID::currentUserDefaultName)));
        }
        // While the child has a destination, no device is named, so chatAccess refuses every
        // computer for that time.
        ChatAccess access{household.id, child.id, child.destination ? std::nullopt : child.device,
                          child.generation, child.revision, directory};
        // Every computer that chatted for the child stays an author of its past messages.
        if (found)
            access.computers = decodeRecordPayload<ChatAccess>(*found).computers;
        // Added once only: with [a] stored and b as the computer the list becomes [a, b], and the
        // next run leaves it unchanged, so the comparison in saveChatAccess can still find both
        // equal.
        if (computer && !access.computers.contains(computer->account))
            access.computers.append(computer->account);
        // Written last, after the share and the links, so a first access record appears only once
        // those steps have succeeded.
        co_await saveChatAccess(access, found, zone);
    }
}

} // namespace kivora
