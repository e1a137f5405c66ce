#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/FamilyCloud/PrivateFiles.h"
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/Household/InactiveDeviceBinding.h"
#include "KivoraPlatform/Cloud/CloudError.h"

#include <QFile>

#include <algorithm>

// g++ 12 gives a coroutine's frame the linkage of its function (GCC bug 101118), and in a
// unity batch this file is not the main file: it warns of the frame's lambdas, awaiters and
// Qt's logging holders as if they were members of a class in a header. Only for this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"

namespace kivora {

namespace {

const QString chatMessageType = QStringLiteral("KVChatMessage");
const QString chatVoiceKey = QStringLiteral("voice");
const QString chatPayloadKey = QStringLiteral("payload");
const QString chatVoiceUnavailable = QStringLiteral("这条语音暂时无法下载。");
constexpr int chatPageLimit = 200;

bool isEndpointMessage(const ChatMessage &message, const ChatEndpoint &endpoint)
{
    return message.family == endpoint.family && message.child == endpoint.child
        && (!endpoint.contact || message.contact == *endpoint.contact);
}

bool isDirectoryContact(const ChatDirectory &directory, const QUuid &contact)
{
    return std::any_of(directory.contacts.cbegin(), directory.contacts.cend(),
                       [&contact](const ChatContact &entry) { return entry.id == contact; });
}

// The first failure an answer to an atomic save reports, if any.
std::optional<CloudError> firstSaveFailure(const CloudModifyResult &result)
{
    for (const CloudRecordResult &entry : result.saveResults.results) {
        if (entry.error)
            return entry.error;
    }
    return std::nullopt;
}

// Who may have written messages of this chat, to tell a message's claim from its record's
// creator: for the parents every phone account of the directory (retired ones too), for the
// child the computers the access names and the zone's owner.
struct ChatAuthors {
    ChatDirectory directory;
    QStringList computers;
    QString me;
    QString zoneOwner;

    QString resolved(const QString &name) const
    {
        return name == QLatin1String(CloudZoneID::currentUserDefaultName) ? me : name;
    }

    bool wrote(const ChatMessage &message, const std::optional<QString> &creator) const
    {
        if (!creator)
            return false;
        const QString account = resolved(*creator);
        const QList<ChatContact> everyone = directory.contacts + directory.retired;
        if (message.sender == ChatSide::parent) {
            return std::any_of(everyone.cbegin(), everyone.cend(), [&](const ChatContact &entry) {
                return entry.id == message.contact && entry.account == account;
            });
        }
        // The child's computer uses an account of its own, or the household creator's. A
        // second parent's account is on the zone too and must not speak for the child.
        return account == zoneOwner || computers.contains(account);
    }
};

} // namespace

QCoro::Task<void> FamilyPairing::sendChat(ChatMessage message, std::optional<QByteArray> audio, ChatEndpoint endpoint)
{
    ChatAccessRecord read = co_await chatAccess(endpoint);
    if (!isEndpointMessage(message, endpoint) || message.sender != endpoint.side()
        || !isDirectoryContact(read.access.directory, message.contact))
        throw InactiveDeviceBinding(QStringLiteral("收件人已变化。"));
    const CloudRecordID id(uuidText(message.id), endpoint.chatZone());
    CloudRecord record(chatMessageType, id);
    record.setValue(chatPayloadKey, message.jsonBytes());
    std::unique_ptr<QTemporaryDir> voiceFolder;
    if (message.isVoice()) {
        if (!audio)
            throw PairingFailure(QStringLiteral("语音文件缺失。"));
        voiceFolder = newPrivateFolder();
        record.setValue(chatVoiceKey, CloudAsset{writePrivateFile(*voiceFolder, *audio)});
    }
    read.record.setValue(QStringLiteral("lastMessage"), uuidText(message.id));
    std::optional<CloudError> failure;
    try {
        const QList<CloudRecord> saves{record, read.record};
        const CloudModifyResult result = co_await database(id.zoneID).modifyRecords(saves, {});
        failure = firstSaveFailure(result);
    } catch (const CloudError &error) {
        failure = error;
    }
    voiceFolder.reset();
    if (!failure)
        co_return;
    // The outcome may be unclear (an earlier attempt may have saved it): the same message on
    // the server counts as sent.
    const QList<CloudRecordID> ids{id};
    const QStringList payloadOnly{chatPayloadKey};
    const CloudRecordResults stored = co_await database(id.zoneID).fetchRecords(ids, payloadOnly);
    const CloudRecordResult *entry = stored.find(id);
    if (entry && entry->record && ChatMessage::fromJson(recordPayloadJson(*entry->record)) == message)
        co_return;
    throw *failure;
}

QCoro::Task<ChatPage> FamilyPairing::chatPage(ChatEndpoint endpoint, std::optional<QByteArray> token)
{
    const CloudZoneID zone = endpoint.chatZone();
    const QStringList payloadOnly{chatPayloadKey};
    const CloudZoneChanges changes =
        co_await database(zone).fetchZoneChanges(zone, token.value_or(QByteArray()), payloadOnly, chatPageLimit);
    ChatPage page{{}, {}, changes.changeToken, changes.moreComing};
    std::optional<ChatAuthors> authors;
    for (const CloudRecordResult &entry : changes.modifications.results) {
        if (entry.error)
            throw *entry.error;
        if (!entry.record || entry.record->recordType() != chatMessageType)
            continue;
        const ChatMessage message = ChatMessage::fromJson(recordPayloadJson(*entry.record));
        if (message.family != endpoint.family || message.child != endpoint.child
            || uuidText(message.id) != entry.record->recordID().recordName)
            continue;
        if (!authors) {
            const std::optional<CloudRecord> access = co_await record(QStringLiteral("access"), zone, database(zone));
            const QString me = co_await accountRecordName();
            const ChatAccess known = access ? decodeRecordPayload<ChatAccess>(*access) : ChatAccess();
            authors = ChatAuthors{known.directory, known.computers, me, QString()};
            authors->zoneOwner = authors->resolved(zone.ownerName);
        }
        if (authors->wrote(message, entry.record->creatorUserRecordName()))
            page.messages.append(message);
    }
    for (const CloudZoneChanges::Deletion &deletion : changes.deletions) {
        const QUuid id = QUuid::fromString(deletion.recordID.recordName);
        if (!id.isNull())
            page.deleted.append(id);
    }
    co_return page;
}

QCoro::Task<QByteArray> FamilyPairing::chatVoice(ChatMessage message, ChatEndpoint endpoint)
{
    co_await chatAccess(endpoint);
    if (!isEndpointMessage(message, endpoint))
        throw PairingFailure(chatVoiceUnavailable);
    const CloudZoneID zone = endpoint.chatZone();
    const std::optional<CloudRecord> found = co_await record(uuidText(message.id), zone, database(zone));
    if (!found)
        throw PairingFailure(chatVoiceUnavailable);
    const ChatMessage stored = ChatMessage::fromJson(recordPayloadJson(*found));
    const std::optional<CloudAsset> voice = found->valueAs<CloudAsset>(chatVoiceKey);
    if (stored != message || !voice || voice->filePath.isEmpty())
        throw PairingFailure(chatVoiceUnavailable);
    QFile file(voice->filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw PairingFailure(chatVoiceUnavailable);
    co_return file.readAll();
}

QCoro::Task<void> FamilyPairing::ensureChatSubscription(bool parent, bool shared)
{
    co_await ensureSubscription(chatMessageType, chatSubscriptionID(parent ? ChatSide::parent : ChatSide::child), shared);
}

} // namespace kivora

#pragma GCC diagnostic pop
