// The household creator's side of the computers' device zones: making the two zones of each
// computer with their markers, keeping their shares' members in line with the parents and the
// computer's account, the links and the computers' signing keys in the directory, and the
// upgrade links an older computer finds in the parent's older family zone. Also the second parent, who joins those shares.

#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraPlatform/Cloud/CloudShare.h"

namespace kivora {

namespace {

using Permission = CloudShareParticipant::Permission;

const QString householdMarkerRecordName = QStringLiteral("household");
const QString controlKey = QStringLiteral("control");
const QString activityKey = QStringLiteral("activity");

bool isCaller(const QString &name, const QString &me)
{
    return name == me || name == QLatin1String(CloudZoneID::currentUserDefaultName);
}

/// Who a device zone's share lets in: the computer's own account (read-only in the control
/// zone, which only the parents write) and the second parent, never the caller.
FamilyPairing::Allowed deviceZoneMembers(const HouseholdDevice &device, bool control, const QString &me,
                                         const std::optional<QString> &secondParent)
{
    FamilyPairing::Allowed allowed;
    if (!isCaller(device.account, me))
        allowed.insert(device.account, control ? Permission::ReadOnly : Permission::ReadWrite);
    if (secondParent && !isCaller(*secondParent, me))
        allowed.insert(*secondParent, Permission::ReadWrite);
    return allowed;
}

} // namespace

QCoro::Task<bool> FamilyPairing::householdShareNames(CloudZoneID zone, std::optional<QString> secondParent, QString me)
{
    const QString shareName = QString::fromLatin1(CloudShare::zoneWideShareRecordName);
    const std::optional<CloudRecord> read = co_await record(shareName, zone, database(zone));
    const std::optional<CloudShare> share = read ? CloudShare::fromRecord(*read) : std::nullopt;
    std::optional<QString> listed;
    if (share) {
        for (const CloudShareParticipant &participant : share->participants()) {
            if (participant.role == CloudShareParticipant::Role::Owner)
                continue;
            listed = participant.userRecordName;
            if (listed && *listed == QLatin1String(CloudZoneID::currentUserDefaultName))
                listed = me;
            break;
        }
    }
    co_return listed == secondParent;
}

QCoro::Task<QMap<QString, QString>> FamilyPairing::refreshZoneLinks(Household household, HouseholdDevice device,
                                                                     QString me, std::optional<QString> secondParent)
{
    QMap<QString, QString> links;
    const QString mine = QString::fromLatin1(CloudZoneID::currentUserDefaultName);
    static constexpr bool zoneKinds[] = {true, false}; // control, then activity
    for (const bool control : zoneKinds) {
        const CloudZoneID zone = control ? DeviceZones::control(device.id, mine) : DeviceZones::activity(device.id, mine);
        const std::optional<CloudRecord> marker = co_await record(householdMarkerRecordName, zone, database(zone));
        if (!marker) {
            co_await m_container.privateDatabase().saveZone(zone);
            CloudRecord made(QStringLiteral("KVDeviceFamily"), CloudRecordID(householdMarkerRecordName, zone));
            made.setValue(QStringLiteral("familyID"), uuidText(household.id));
            co_await saveRecord(made);
        }
        const bool sameParents = co_await householdShareNames(household.zone, secondParent, me);
        if (!sameParents)
            throw PairingFailure(QStringLiteral("家长成员已更新，正在重新同步。"));
        const Allowed members = deviceZoneMembers(device, control, me, secondParent);
        const std::optional<QUrl> address = co_await zoneShare(zone, members);
        const QString &key = control ? controlKey : activityKey;
        if (address)
            links.insert(key, address->toString(QUrl::FullyEncoded));
        else
            links.remove(key);
        if (control && m_accessFollowers) {
            const QStringList readers{me, device.account, secondParent.value_or(QString())};
            co_await m_accessFollowers->keepPlaybackKey(household, device, zone, readers);
        }
    }
    co_return links;
}

QCoro::Task<void> FamilyPairing::refreshDeviceLinks(Household household, QString me, std::optional<QString> secondParent)
{
    ConfirmedHousehold confirmed = co_await confirmHousehold(household);
    Directory working = confirmed.directory;
    bool changed = false;
    for (qsizetype index = 0; index < working.devices.size(); ++index) {
        const HouseholdDevice device = working.devices.at(index);
        const QMap<QString, QString> links = co_await refreshZoneLinks(household, device, me, secondParent);
        if (device.legacy && !isCaller(device.account, me)) {
            // The older computer still reads the parent's older family zone: it finds its new
            // zones' invitations there.
            const CloudZoneID olderZone(QStringLiteral("FamilyControl"));
            const QString name = QStringLiteral("upgrade-") + uuidText(device.id);
            std::optional<CloudRecord> upgrade = co_await record(name, olderZone, database(olderZone));
            if (!upgrade)
                upgrade = CloudRecord(QStringLiteral("KVDeviceLinks"), CloudRecordID(name, olderZone));
            else if (HouseholdDevice::linksFromJson(recordPayloadJson(*upgrade)) == links)
                upgrade.reset();
            if (upgrade) {
                setRecordPayload(*upgrade, HouseholdDevice::linksToJson(links));
                co_await saveRecord(*upgrade);
            }
        }
        if (links != device.links) {
            working.devices[index].links = links;
            changed = true;
        }
        // The key the computer signs its backups with, taken once: a key published later,
        // by whoever holds the computer's account, does not replace it.
        if (!device.signingKey) {
            if (const std::optional<QByteArray> key = co_await publishedSigningKey(device, me)) {
                working.devices[index].signingKey = key;
                changed = true;
            }
        }
    }
    if (!changed)
        co_return;
    setRecordPayload(confirmed.record, working.toJson());
    co_await saveRecord(confirmed.record);
}

QCoro::Task<void> FamilyPairing::setSecondParent(std::optional<QString> email, Household household)
{
    if (!household.owner)
        throw PairingFailure(QStringLiteral("只有家庭创建者可以管理家长成员。"));
    co_await confirmHousehold(household);
    const QString me = co_await accountRecordName();
    Allowed allowed;
    std::optional<QString> chosen;
    if (email) {
        const CloudShareParticipant participant = co_await m_container.fetchShareParticipant(*email);
        const PairingFailure otherParent(QStringLiteral("请使用另一位家长的 iCloud 邮箱。"));
        if (!participant.userRecordName || participant.userRecordName->isEmpty() || isCaller(*participant.userRecordName, me))
            throw otherParent;
        if (household.secondParent && *household.secondParent != *participant.userRecordName)
            throw otherParent;
        chosen = *participant.userRecordName;
        allowed.insert(*chosen, Permission::ReadWrite);
    }
    const bool sameParents = co_await householdShareNames(household.zone, household.secondParent, me);
    if (!sameParents)
        throw PairingFailure(QStringLiteral("家长成员已变化，请刷新后重新确认。"));
    co_await zoneShare(household.zone, allowed);
    co_await refreshDeviceLinks(household, me, chosen);
    // The followers and the chat read who the parents are now.
    household.secondParent = chosen;
    if (m_accessFollowers) {
        for (const HouseholdChild &child : household.children)
            co_await m_accessFollowers->updateFileLibraryAccess(household, child);
    }
    co_await updateChatAccess(household);
}

} // namespace kivora
