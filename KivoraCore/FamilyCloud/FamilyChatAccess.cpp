/*
 * Decides whether an endpoint may use its chat zone, and keeps the access record that this check
 * yields. A computer is checked against its assignment and a phone against the household's phone
 * list; both then join the zone through a link record and are compared with the zone's "access"
 * record. The result stays in m_keptChatAccess under the endpoint's identity text, so later calls
 * skip the cloud until forgetChatAccess drops it. After a save of that record the kept copy has to
 * take over the saved one.
 */
#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/Household/InactiveDeviceBinding.h"
#include "KivoraPlatform/Cloud/CloudError.h"

namespace kivora {

namespace {

const QString chatHouseholdZoneName = QStringLiteral("KivoraParents");
const QString chatPhoneChanged = QStringLiteral("这部手机的收件身份已变更。");
const QString chatInvitationMismatch = QStringLiteral("会话邀请与当前家庭不符。");

// The share behind a chat link must be the zone-wide share of exactly this chat zone, of
// its owner, private, and give this account a private read-write place.
bool isChatInvitation(const CloudShareMetadata &metadata, const CloudZoneID &zone)
{
    using Participant = CloudShareParticipant;
    // A share without an owner, or whose owner has no record name, fails the check below before
    // anything is dereferenced.
    const std::optional<Participant> owner = metadata.share.owner();
    return metadata.containerIdentifier == FamilyPairing::containerIdentifier
        && metadata.share.recordID().zoneID.zoneName == zone.zoneName && owner && owner->userRecordName
        && *owner->userRecordName == zone.ownerName
        && metadata.share.recordID().recordName == QLatin1String(CloudShare::zoneWideShareRecordName)
        && metadata.share.publicPermission() == Participant::Permission::None
        && metadata.participantRole == Participant::Role::PrivateUser
        && metadata.participantPermission == Participant::Permission::ReadWrite;
}

// A phone endpoint's contact in `access`: id, phone and binding all matching.
bool listsPhone(const ChatAccess &access, const ChatEndpoint &endpoint)
{
    // Only active contacts are searched, so a phone moved to the retired list no longer matches.
    return std::any_of(access.directory.contacts.cbegin(), access.directory.contacts.cend(),
                       [&endpoint](const ChatContact &contact) {
                           return contact.id == endpoint.contact && contact.phone == endpoint.device
                               && contact.binding == endpoint.phoneBinding;
                       });
}

} // namespace

// Makes `zone` visible to this account, reading the invitation from the child's link record in
// `linkZone`. Returns without reading the link when the zone is the account's own or already
// visible, so repeated calls cost little.
QCoro::Task<void> FamilyPairing::joinChatZone(CloudZoneID zone, CloudZoneID linkZone, QUuid child)
{
    if (zone.isOwnedByCurrentUser())
        co_return;
    if (co_await sharedZoneVisible(zone))
        co_return;
    const std::optional<CloudRecord> link =
        co_await record(QStringLiteral("chat-link-") + uuidText(child), linkZone, database(linkZone));
    if (!link)
        throw PairingFailure(QStringLiteral("请先在家长 iPhone 的「家庭 → 消息」登记本机称呼，再由家庭创建者打开家庭页同步邀请。"));
    const QUrl url(recordPayloadJson(*link).toString());
    const CloudShareMetadata metadata = co_await m_container.fetchShareMetadata(url);
    // Checked before accepting: the link is only text in a record, and accepting a foreign share
    // would bring another zone into this account.
    if (!isChatInvitation(metadata, zone))
        throw InactiveDeviceBinding(chatInvitationMismatch);
    if (metadata.participantStatus != CloudShareParticipant::AcceptanceStatus::Accepted)
        co_await m_container.acceptShare(metadata);
}

// Runs the whole check against the cloud and returns the access together with its record, which a
// sender later changes and saves. Every mismatch throws, so a returned value has passed all
// comparisons.
QCoro::Task<FamilyPairing::ChatAccessRecord> FamilyPairing::chatAccess(ChatEndpoint endpoint)
{
    const CloudZoneID zone = endpoint.chatZone();
    // An endpoint without a contact is the child's computer; one with a contact is a parent's
    // phone.
    if (!endpoint.contact) {
        const MacAssignment assignment =
            co_await macAssignment(endpoint.device, endpoint.family, endpoint.child, endpoint.owner);
        // The same computer can be assigned anew: an endpoint of generation 3 is refused once the
        // assignment says 4.
        if (assignment.child.generation != endpoint.generation)
            throw InactiveDeviceBinding(QStringLiteral("孩子的电脑已更换。"));
        co_await joinChatZone(zone, DeviceZones::control(endpoint.device, endpoint.owner), endpoint.child);
    } else {
        const CloudZoneID parents(chatHouseholdZoneName, endpoint.owner);
        co_await checkHousehold(endpoint.family, parents);
        const std::optional<CloudRecord> phones = co_await record(
            QStringLiteral("chat-phones-") + uuidText(endpoint.family), parents, database(parents));
        // `member` is dereferenced in the next steps, so a phone endpoint without one has to stop
        // here.
        if (!phones || !endpoint.member)
            throw InactiveDeviceBinding(chatPhoneChanged);
        if (co_await accountRecordName() != *endpoint.member)
            throw InactiveDeviceBinding(chatPhoneChanged);
        const std::optional<ChatContact> own =
            decodeRecordPayload<ChatDirectory>(*phones).contact(endpoint.device, *endpoint.member);
        // The lookup goes by phone and account; id and binding are compared as well, since a phone
        // registered again may have the same pair but a new binding.
        if (!own || own->id != endpoint.contact || own->binding != endpoint.phoneBinding)
            throw InactiveDeviceBinding(chatPhoneChanged);
        co_await joinChatZone(zone, parents, endpoint.child);
    }
    const std::optional<CloudRecord> found = co_await record(QStringLiteral("access"), zone, database(zone));
    if (!found)
        throw PairingFailure(QStringLiteral("请先在家长 iPhone 的「家庭 → 消息」登记本机称呼，再由家庭创建者打开家庭页同步。"));
    const ChatAccess access = decodeRecordPayload<ChatAccess>(*found);
    if (access.family != endpoint.family || access.child != endpoint.child)
        throw InactiveDeviceBinding(QStringLiteral("聊天的家庭绑定已变化。"));
    // An access that names no device also fails here, because an empty optional differs from every
    // id.
    if (!endpoint.contact && (access.device != endpoint.device || access.generation != endpoint.generation))
        throw InactiveDeviceBinding(QStringLiteral("这台电脑的聊天分配已变化。"));
    // The household's list already has this phone at this point, so only the zone's copy of the
    // directory lags behind. That is a PairingFailure, not an inactive binding.
    if (endpoint.contact && !listsPhone(access, endpoint))
        throw PairingFailure(QStringLiteral("正在同步收件手机。"));
    co_return ChatAccessRecord{access, *found};
}

// Returns the kept result if there is one, otherwise checks and keeps it. A failed check throws
// before the insert, so failures are never kept. No iterator is held across the wait, during which
// other calls may change the map.
QCoro::Task<FamilyPairing::ChatAccessRecord> FamilyPairing::keptChatAccess(ChatEndpoint endpoint)
{
    const QString key = endpoint.identityText();
    if (const auto kept = m_keptChatAccess.constFind(key); kept != m_keptChatAccess.cend())
        co_return *kept;
    const ChatAccessRecord read = co_await chatAccess(endpoint);
    m_keptChatAccess.insert(key, read);
    co_return read;
}

// Only updates an entry that still exists: one forgotten while the save was running is not brought
// back. `access` stays as decoded and just the record is exchanged, so the next save carries the
// current change tag.
void FamilyPairing::keepSavedChatAccess(const ChatEndpoint &endpoint, const CloudRecordResult *saved)
{
    const auto kept = m_keptChatAccess.find(endpoint.identityText());
    if (kept == m_keptChatAccess.end())
        return;
    if (saved && saved->record)
        kept->record = *saved->record;
    else
        m_keptChatAccess.erase(kept); // its change tag is unknown now: read again next time
}

// Several endpoints may have entries for one zone, hence a set. A page read compares these tags
// with a changed "access" record to tell a save of our own from somebody else's change.
QSet<QString> FamilyPairing::keptChatAccessTags(const CloudZoneID &zone) const
{
    QSet<QString> tags;
    for (const ChatAccessRecord &kept : m_keptChatAccess) {
        if (kept.record.recordID().zoneID == zone)
            tags.insert(kept.record.recordChangeTag());
    }
    return tags;
}

void FamilyPairing::forgetChatAccess(const CloudZoneID &zone)
{
    m_keptChatAccess.removeIf([&zone](const auto &entry) { return entry.value().record.recordID().zoneID == zone; });
    // This key must be built exactly as chatPage builds it, or the authorship kept there would
    // outlive the access.
    m_chatAuthorship.remove(zone.zoneName + u'/' + zone.ownerName);
}

QCoro::Task<ChatTransport::Contacts> FamilyPairing::chatContacts(ChatEndpoint endpoint)
{
    const std::shared_ptr<FamilyPairing> self = keptWhileWaiting();
    std::optional<ChatAccessRecord> kept;
    try {
        kept = co_await keptChatAccess(endpoint);
    } catch (...) {
        forgetChatAccess(endpoint.chatZone());
        throw;
    }
    const ChatAccessRecord &read = *kept;
    // The computer sees the whole directory, retired contacts included; a phone gets only its own
    // entry and an empty retired list.
    if (!endpoint.contact)
        co_return Contacts{read.access.directory.contacts, read.access.directory.retired};
    Contacts own;
    for (const ChatContact &contact : read.access.directory.contacts) {
        if (contact.id == endpoint.contact)
            own.active.append(contact);
    }
    co_return own;
}

} // namespace kivora
