// household_peer's chat commands: the parents' phone registers in the chat directory,
// reads the child's messages (voice saved as files), and answers with text or voice.
//
//   chat-phone <phone name>                       -> "contact=<id>"
//   chat-read <child name> <voice folder>         -> "message=<id>|<sender>|<text or voice:<seconds>>" per
//                                                    message, oldest first; "voice=<file>" after each voice
//   chat-send <child name> <text>                 -> "sent=<id>"
//   chat-send-voice <child name> <file> <seconds> -> "sent=<id>"
//   chat-send-hostile <child name>                -> "sent=<id>": a message record whose sender
//                                                    is neither side, as a newer or damaged app
//                                                    might write it
#include "tests/KivoraCore/Household/HouseholdPeerChat.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace kivora::test {

namespace {

/// The phone's identity, made on first use and kept in the peer's folder.
QUuid chatPhoneID(const QString &folder)
{
    // Each chat command looks the id up again through this file, so `folder` decides which phone
    // is acting. Another folder, or a deleted file, gives a new id that stays unknown to the chat
    // directory until chat-phone is run for it.
    return storedPeerID(folder + QStringLiteral("/chat-phone"), QStringLiteral("无法保存手机标识。"));
}

// Finds the directory entry whose `phone` equals the stored id. It throws when there is none,
// which is how a command run before chat-phone ends.
ChatContact phoneContact(FamilyPairing &pairing, const Household &household, const QUuid &phone)
{
    const ChatDirectory directory = awaitCloud(pairing.chatPhoneDirectory(household)).second;
    for (const ChatContact &contact : directory.contacts) {
        if (contact.phone == phone)
            return contact;
    }
    throw PairingFailure(QStringLiteral("这部手机还没有登记。"));
}

// Gathers what reading and sending need: the child's id, this phone's id and the phone's contact.
// Names are compared exactly, case included, and when two children share a name the first in the
// household's list is taken.
ChatEndpoint phoneEndpoint(FamilyPairing &pairing, const Household &household, const QString &folder,
                           const QString &childName)
{
    const auto child = std::find_if(household.children.cbegin(), household.children.cend(),
                                    [&childName](const HouseholdChild &entry) { return entry.name == childName; });
    if (child == household.children.cend())
        throw PairingFailure(QStringLiteral("找不到这个孩子。"));
    // The child is checked first, so a wrong name fails before an identity file is made or the
    // directory is read.
    const QUuid phone = chatPhoneID(folder);
    return ChatEndpoint::forPhone(household, child->id, phone, phoneContact(pairing, household, phone));
}

// Text and voice share this path. A text message passes `text` and leaves the other two empty; a
// voice message passes `voice` with `seconds` and no text. The endpoint must hold a contact,
// because it is dereferenced here.
void sendParentMessage(FamilyPairing &pairing, const ChatEndpoint &endpoint, const std::optional<QString> &text,
                       const std::optional<QByteArray> &voice, const std::optional<double> &seconds,
                       const std::function<void(QString, QString)> &say)
{
    // The message carries the text or the length in seconds, while the sound bytes go to sendChat
    // as a separate argument.
    const ChatMessage message{QUuid::createUuid(), endpoint.family, endpoint.child, *endpoint.contact,
                              ChatSide::parent,    Date::now(),     text,           seconds};
    awaitCloud(pairing.sendChat(message, voice, endpoint));
    // Printed once awaitCloud has returned, so a reader of the output can take the id as that of a
    // finished send.
    say(QStringLiteral("sent"), uuidText(message.id));
}

} // namespace

QUuid storedPeerID(const QString &path, const QString &failure)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // Trimming lets a file with a trailing newline still parse. Empty or malformed content
        // gives a null id, which is treated like a missing file and replaced below.
        const QUuid stored = QUuid::fromString(QString::fromLatin1(file.readAll()).trimmed());
        if (!stored.isNull())
            return stored;
        // The same QFile is opened again for writing below, and QFile refuses to open while it is
        // still open.
        file.close();
    }
    const QUuid made = QUuid::createUuid();
    // Truncating drops leftovers of an unreadable file, which would otherwise follow the new id if
    // they were longer. Writing nothing counts as failure, since the next run would then make a
    // different id.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(uuidText(made).toLatin1()) <= 0)
        throw PairingFailure(failure);
    return made;
}

// Picks the command by its first argument. A failure inside a recognised command leaves as an
// exception, so the return value says just whether the name was known.
bool runParentChatCommand(FamilyPairing &pairing, const Household &household, const QString &folder,
                          const QStringList &arguments, const std::function<void(QString, QString)> &say)
{
    // QStringList::value gives an empty string past the end, so an empty list matches no command
    // and missing arguments reach the branches as empty text.
    const QString command = arguments.value(0);
    if (command == QLatin1String("chat-phone")) {
        const QUuid phone = chatPhoneID(folder);
        // Registration has to come before the lookup that prints the contact, because phoneContact
        // throws for a phone the directory doesn't list. The id printed is the contact's, not the
        // phone's own.
        awaitCloud(pairing.registerChatPhone(phone, arguments.value(1), std::nullopt, std::nullopt, household));
        awaitCloud(pairing.updateChatAccess(household));
        say(QStringLiteral("contact"), uuidText(phoneContact(pairing, household, phone).id));
    } else if (command == QLatin1String("chat-read")) {
        const ChatEndpoint endpoint = phoneEndpoint(pairing, household, folder, arguments.value(1));
        awaitCloud(pairing.chatContacts(endpoint)); // joins the chat zone when needed
        QList<ChatMessage> messages;
        // Empty for the first request; after that it holds the token of the page just read, so
        // each request continues where the last one stopped.
        std::optional<QByteArray> token;
        for (;;) {
            const ChatPage page = awaitCloud(pairing.chatPage(endpoint, token));
            messages += page.messages;
            token = page.token;
            // The page's own flag ends the loop, not an empty page. With `more` true, true, false,
            // three pages are read, even if the second held no messages.
            if (!page.more)
                break;
        }
        // Sorting waits until all pages are in, as the oldest message may be on a later page:
        // dates 30, 10 on one page and 20 on the next print as 10, 20, 30. Messages with equal
        // dates may come out in either order.
        std::sort(messages.begin(), messages.end(), [](const ChatMessage &left, const ChatMessage &right) {
            return left.date.secondsSinceReferenceDate() < right.date.secondsSinceReferenceDate();
        });
        for (const ChatMessage &message : messages) {
            // A message without text must have `seconds`, which is dereferenced here. A length of
            // 2.5 prints as "voice:2.5". The body goes last, so a "|" inside a text doesn't shift
            // the id or the sender.
            const QString body = message.text ? *message.text : QStringLiteral("voice:") + QString::number(*message.seconds);
            say(QStringLiteral("message"), uuidText(message.id) + u'|' + (message.sender == ChatSide::child ? QStringLiteral("child") : QStringLiteral("parent"))
                                               + u'|' + body);
            if (!message.isVoice())
                continue;
            // The message id names the file, so reading again overwrites the same file instead of
            // adding another. The voice folder must already exist, since QFile doesn't create it.
            const QString path = arguments.value(2) + u'/' + uuidText(message.id) + QStringLiteral(".m4a");
            QFile file(path);
            // The file is opened before the voice is fetched, so a bad folder fails without a
            // download. Zero bytes written is accepted here, which lets an empty voice through.
            if (!file.open(QIODevice::WriteOnly) || file.write(awaitCloud(pairing.chatVoice(message, endpoint))) < 0)
                throw PairingFailure(QStringLiteral("无法保存语音。"));
            say(QStringLiteral("voice"), path);
        }
    } else if (command == QLatin1String("chat-send")) {
        const ChatEndpoint endpoint = phoneEndpoint(pairing, household, folder, arguments.value(1));
        // With the text argument missing, this sends a message whose text is empty, which still
        // differs from one that has no text.
        sendParentMessage(pairing, endpoint, arguments.value(2), std::nullopt, std::nullopt, say);
    } else if (command == QLatin1String("chat-send-hostile")) {
        const ChatEndpoint endpoint = phoneEndpoint(pairing, household, folder, arguments.value(1));
        const ChatMessage message{QUuid::createUuid(), endpoint.family, endpoint.child, *endpoint.contact,
                                  ChatSide::parent,    Date::now(),     QStringLiteral("来自未知的一方"), std::nullopt};
        // Starts from an ordinary message, so the sender is the one field that departs from what
        // toJson writes.
        QJsonObject json = message.toJson().toObject();
        json.insert(QStringLiteral("sender"), QStringLiteral("grandpa"));
        // The zone is named under the current user, so this command writes to a chat zone in the
        // account it runs under.
        const CloudZoneID zone = chatZoneID(endpoint.family, endpoint.child, QString::fromLatin1(CloudZoneID::currentUserDefaultName));
        CloudRecord record(QStringLiteral("KVChatMessage"), CloudRecordID(uuidText(message.id), zone));
        record.setValue(QStringLiteral("payload"), QJsonDocument(json).toJson(QJsonDocument::Compact));
        // The record is saved straight to the zone's database instead of through sendChat, which
        // takes a ChatMessage and not edited JSON. The empty second list means nothing is deleted.
        awaitCloud(pairing.database(zone).modifyRecords(QList<CloudRecord>{record}, QList<CloudRecordID>()));
        say(QStringLiteral("sent"), uuidText(message.id));
    } else if (command == QLatin1String("chat-send-voice")) {
        const ChatEndpoint endpoint = phoneEndpoint(pairing, household, folder, arguments.value(1));
        QFile file(arguments.value(2));
        if (!file.open(QIODevice::ReadOnly))
            throw PairingFailure(QStringLiteral("无法读取语音。"));
        // Having no text is what makes this a voice message. A length that is missing or not a
        // number becomes 0.
        sendParentMessage(pairing, endpoint, std::nullopt, file.readAll(), arguments.value(3).toDouble(), say);
    } else {
        return false;
    }
    return true;
}

} // namespace kivora::test
