#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/FamilyCloud/FamilyRecordBounds.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraPlatform/Logging/LoggingCategory.h"

#include "KivoraCore/FamilyCloud/PrivateFiles.h"
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/FamilyCloud/SkippedRecord.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/Household/InactiveDeviceBinding.h"
#include "KivoraPlatform/Cloud/CloudError.h"

#include <QFile>
#include <QJsonObject>

#include <algorithm>

// g++ 12 gives a coroutine's frame the linkage of its function (GCC bug 101118), and in a
// unity batch this file is not the main file: it warns of the frame's lambdas, awaiters and
// Qt's logging holders as if they were members of a class in a header. Only for this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"

namespace kivora {

// Outside the anonymous namespace: a page read's coroutine frame holds one.
namespace chatpage {

// Who may have written messages of this chat, to tell a message's claim from its record's
// creator: for the parents every phone account of the directory (retired ones too), for the
// child the computers the access names and the zone's owner. An access record without the
// "computers" key (as the parents' phone app may write it) names no computer: then any
// account on the zone may write the child's side, as the record itself allows.
struct ChatAuthors {
    ChatDirectory directory;
    std::optional<QStringList> computers;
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
        return !computers || account == zoneOwner || computers->contains(account);
    }
};

} // namespace chatpage

namespace {

using chatpage::ChatAuthors;

KIVORA_LOGGING_CATEGORY(chatRecordsLog, "ChatRecords")

const QString chatMessageType = QStringLiteral("KVChatMessage");
const QString chatVoiceKey = QStringLiteral("voice");
const QString chatPayloadKey = QStringLiteral("payload");
const QString chatVoiceUnavailable = QStringLiteral("这条语音暂时无法下载。");
constexpr int chatPageLimit = 200;
/// Most bytes of a message record's inline payload: a text of the 60,000 bytes a sender may
/// write, every byte of it a JSON escape of six, and the other fields. Longer payloads are
/// refused before they are parsed.
constexpr qsizetype chatPayloadBytes = 6 * ChatMessage::maximumTextBytes + 4096;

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

ChatAuthors chatAuthors(const std::optional<CloudRecord> &access, const QString &me, const CloudZoneID &zone)
{
    ChatAuthors authors{{}, std::nullopt, me, QString()};
    if (access) {
        const QJsonValue json = recordPayloadJson(*access);
        const ChatAccess known = ChatAccess::fromJson(json);
        authors.directory = known.directory;
        if (json.toObject().contains(QLatin1String("computers")))
            authors.computers = known.computers;
    }
    authors.zoneOwner = authors.resolved(zone.ownerName);
    return authors;
}

// The message of a page's record; DecodingError for a payload beyond its bound or a text
// beyond what a sender may write (laying out a megabyte of text holds the window up).
ChatMessage chatPageMessage(const CloudRecord &record)
{
    const std::optional<QByteArray> inlinePayload = record.valueAs<QByteArray>(chatPayloadKey);
    if (inlinePayload && inlinePayload->size() > chatPayloadBytes)
        throw DecodingError(QStringLiteral("payload"), FamilyRecordBounds::refusedSentence);
    ChatMessage message = ChatMessage::fromJson(recordPayloadJson(record));
    if (message.text && message.text->toUtf8().size() > ChatMessage::maximumTextBytes)
        throw DecodingError(QStringLiteral("text"), FamilyRecordBounds::refusedSentence);
    return message;
}

// Whether a page of the chat zone removed its access record, or changed it into another than
// the one kept (`keptTags`, the change tags of the kept access records; a send's own save of
// "lastMessage" keeps its result).
bool changesChatAccess(const CloudZoneChanges &changes, const QSet<QString> &keptTags)
{
    const QString access = QStringLiteral("access");
    const auto &modified = changes.modifications.results;
    return std::any_of(modified.cbegin(), modified.cend(), [&access, &keptTags](const CloudRecordResult &entry) {
               return entry.recordID.recordName == access
                   && (!entry.record || !keptTags.contains(entry.record->recordChangeTag()));
           })
        || std::any_of(changes.deletions.cbegin(), changes.deletions.cend(),
                       [&access](const CloudZoneChanges::Deletion &deletion) { return deletion.recordID.recordName == access; });
}

} // namespace

QCoro::Task<void> FamilyPairing::sendChat(ChatMessage message, std::optional<QByteArray> audio, ChatEndpoint endpoint)
{
    const std::shared_ptr<FamilyPairing> self = keptWhileWaiting();
    const CloudZoneID zone = endpoint.chatZone();
    try {
        co_await saveChatMessage(message, audio, endpoint);
    } catch (...) {
        // The next call validates again: the failure may be a withdrawn access.
        forgetChatAccess(zone);
        throw;
    }
}

QCoro::Task<void> FamilyPairing::saveChatMessage(ChatMessage message, std::optional<QByteArray> audio, ChatEndpoint endpoint)
{
    const ChatAccessRecord read = co_await keptChatAccess(endpoint);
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
    // The access record names the newest message, saved with it in one operation: a change of
    // a message is a change of the access record too, which the parents' side may follow.
    CloudRecord access = read.record;
    access.setValue(QStringLiteral("lastMessage"), uuidText(message.id));
    std::optional<CloudError> failure;
    try {
        const QList<CloudRecord> saves{record, access};
        const CloudModifyResult result = co_await database(id.zoneID).modifyRecords(saves, {});
        failure = firstSaveFailure(result);
        if (!failure)
            keepSavedChatAccess(endpoint, result.saveResults.find(access.recordID()));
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
    const std::shared_ptr<FamilyPairing> kept = keptWhileWaiting();
    const CloudZoneID zone = endpoint.chatZone();
    const QStringList payloadOnly{chatPayloadKey};
    const CloudZoneChanges changes =
        co_await database(zone).fetchZoneChanges(zone, token.value_or(QByteArray()), payloadOnly, chatPageLimit);
    ChatPage page{{}, {}, changes.changeToken, changes.moreComing, {}};
    if (changesChatAccess(changes, keptChatAccessTags(zone)))
        forgetChatAccess(zone);
    std::optional<ChatAuthors> authors;
    for (const CloudRecordResult &entry : changes.modifications.results) {
        if (entry.error)
            throw *entry.error;
        if (!entry.record || entry.record->recordType() != chatMessageType)
            continue;
        // One record that does not decode or breaks a bound is left out and reported; the
        // token moves past it, so it is not read again.
        std::optional<ChatMessage> decoded;
        try {
            decoded = chatPageMessage(*entry.record);
        } catch (const std::exception &failure) {
            page.skipped.append(skippedRecordLine(chatRecordsLog(), QStringLiteral("家人消息"),
                                                   entry.record->recordID().recordName, failure));
            const std::optional<CloudDate> made = entry.record->creationDate();
            page.lost.append(LostChatMessage::of(entry.record->recordID().recordName,
                                                 made ? Date(made->secondsSinceReferenceDate) : Date::now(),
                                                 entry.record->creatorUserRecordName().value_or(QString())));
            continue;
        }
        const ChatMessage &message = *decoded;
        if (message.family != endpoint.family || message.child != endpoint.child
            || uuidText(message.id) != entry.record->recordID().recordName)
            continue;
        if (!authors) {
            const QString key = zone.zoneName + u'/' + zone.ownerName;
            if (!m_chatAuthorship.contains(key)) {
                const std::optional<CloudRecord> access = co_await record(QStringLiteral("access"), zone, database(zone));
                const QString me = co_await accountRecordName();
                m_chatAuthorship.insert(key, ChatAuthorship{access, me});
            }
            const ChatAuthorship &known = m_chatAuthorship[key];
            authors = chatAuthors(known.access, known.me, zone);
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
    const std::shared_ptr<FamilyPairing> self = keptWhileWaiting();
    try {
        co_await keptChatAccess(endpoint);
    } catch (...) {
        forgetChatAccess(endpoint.chatZone());
        throw;
    }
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
    // A clip beyond what a recording can hold is refused before it is read.
    if (file.size() > ChatMessage::maximumVoiceBytes)
        throw PairingFailure(QStringLiteral("这条语音超出长度上限，无法播放。"));
    if (!file.open(QIODevice::ReadOnly))
        throw PairingFailure(chatVoiceUnavailable);
    co_return file.readAll();
}

QCoro::Task<void> FamilyPairing::ensureChatSubscription(bool parent, bool shared)
{
    const std::shared_ptr<FamilyPairing> kept = keptWhileWaiting();
    co_await ensureSubscription(chatMessageType, chatSubscriptionID(parent ? ChatSide::parent : ChatSide::child), shared);
}

} // namespace kivora

#pragma GCC diagnostic pop
