// The chat's cloud side on a real cloud folder: the creator publishes access, share and
// links; the computer (another account) joins the chat zone through its link, sends text and
// voice that the parents' phone reads and answers; refusals of changed bindings, forged
// senders and contacts, an unclear send, and the subscription.
#include "KivoraCore/Chat/ChatAccess.h"
#include "KivoraCore/Chat/ChatSession.h"
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/Household/InactiveDeviceBinding.h"
#include "KivoraPlatform/Cloud/CloudError.h"
#include "KivoraPlatform/Cloud/CloudFaults.h"
#include "tests/KivoraCore/Chat/ChatFamily.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

// Builds a message for either direction; contact is the parent in the conversation, whoever sends.
// With seconds it is a voice message without text, without them a text message: 3.0 gives no text
// and a length of 3 seconds.
ChatMessage chatCloudMessage(const ChatEndpoint &endpoint, const QUuid &contact, ChatSide sender,
                             std::optional<double> seconds = std::nullopt)
{
    return {QUuid::createUuid(), endpoint.family, endpoint.child, contact, sender, Date::now(),
            seconds ? std::nullopt : std::optional<QString>(QStringLiteral("晚饭吃什么？")), seconds};
}

/// The chat zone as its owner, the household creator, names it.
CloudZoneID creatorsChatZone(const ChatFamily &family)
{
    // The default owner name stands for the account that uses it, so this zone id fits only the
    // creator's own database. Other accounts have to name the creator's account as owner.
    return chatZoneID(family.household.id, family.child.id, QString::fromLatin1(CloudZoneID::currentUserDefaultName));
}

// A text from mum's phone. It takes family and child from the phone's endpoint, so it fits the
// conversation the computer reads.
ChatMessage parentCloudMessage(const ChatFamily &family, const QString &text)
{
    const ChatEndpoint phone = family.phoneEndpoint();
    return {QUuid::createUuid(), phone.family, phone.child, family.mum.id, ChatSide::parent, Date::now(), text, std::nullopt};
}

// Keeps the order of the page, so comparing the result with a list checks the order and any
// duplicates too.
QList<QUuid> chatIds(const QList<ChatMessage> &messages)
{
    QList<QUuid> ids;
    for (const ChatMessage &message : messages)
        ids.append(message.id);
    return ids;
}

} // namespace

class ChatCloudTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ChatFamily> m_family;

    // Passes no token, so the page starts at the beginning of the zone and not where an earlier
    // read stopped.
    ChatPage readAll(FamilyAccount &account, const ChatEndpoint &endpoint)
    {
        return awaitCloud(account->chatPage(endpoint, std::nullopt));
    }

private slots:
    // Qt Test calls init before and cleanup after each test and each data row. Every one gets a
    // new family, and changes to its cloud records don't reach the next.
    void init() { m_family = std::make_unique<ChatFamily>(); }
    void cleanup() { m_family.reset(); }

    void publicationWritesAccessShareAndTheComputersLink()
    {
        ChatFamily &family = *m_family;
        const CloudZoneID zone = chatZoneID(family.household.id, family.child.id,
                                            QString::fromLatin1(CloudZoneID::currentUserDefaultName));
        // The record comes back as an optional; the dereference takes for granted that building
        // the family has already published the access.
        const CloudRecord access = *awaitCloud(family.parents->record("access", zone, family.parents->database(zone)));
        const ChatAccess stored = decodeRecordPayload<ChatAccess>(access);
        QCOMPARE(stored.device, family.mac);
        QCOMPARE(stored.generation, 1);
        QCOMPARE(stored.directory.contacts, QList<ChatContact>{family.mum});
        // The access names computers by cloud account, while the device field above holds the
        // computer's own id.
        QCOMPARE(stored.computers, QStringList{family.computer.account});
        // The computer's link lies in the control zone of its device, under a name made from the
        // child's id.
        const CloudZoneID control = DeviceZones::control(family.mac, zone.ownerName);
        QVERIFY(awaitCloud(family.parents->record("chat-link-" + uuidText(family.child.id), control,
                                                  family.parents->database(control))));
        // No second parent: no link in the household zone.
        QVERIFY(!awaitCloud(family.parents->record("chat-link-" + uuidText(family.child.id),
                                                   family.household.zone, family.parents->database(family.household.zone))));
        // An update with nothing changed writes nothing.
        family.publish();
        const CloudRecord again = *awaitCloud(family.parents->record("access", zone, family.parents->database(zone)));
        // A record gets a new change tag with each save, so an equal tag shows that the second
        // publication didn't write it.
        QCOMPARE(again.recordChangeTag(), access.recordChangeTag());
    }

    void theComputerJoinsSendsAndThePhoneReadsAndAnswers()
    {
        ChatFamily &family = *m_family;
        const ChatEndpoint computer = family.computerEndpoint();
        const ChatEndpoint phone = family.phoneEndpoint();
        // Asking for the contacts comes first, as this is where the computer joins the chat zone
        // through its link.
        const ChatTransport::Contacts contacts = awaitCloud(family.computer->chatContacts(computer));
        QCOMPARE(contacts.active, QList<ChatContact>{family.mum});

        const ChatMessage text = chatCloudMessage(computer, family.mum.id, ChatSide::child);
        const ChatMessage voice = chatCloudMessage(computer, family.mum.id, ChatSide::child, 3.0);
        // A text message has no use for the bytes. The check with chatVoice below shows that no
        // voice can be fetched for it.
        awaitCloud(family.computer->sendChat(text, QByteArray("ignored"), computer));
        awaitCloud(family.computer->sendChat(voice, QByteArray("AAC bytes"), computer));
        awaitCloud(family.computer->sendChat(voice, QByteArray("AAC bytes"), computer)); // sent again: fine

        const ChatPage read = readAll(family.parents, phone);
        // Kept in a variable because both iterators of the set below must come from the same list.
        const QList<QUuid> readIds = chatIds(read.messages);
        // Compared as sets, since the order of the two messages isn't what is tested here.
        QCOMPARE(QSet<QUuid>(readIds.cbegin(), readIds.cend()), (QSet<QUuid>{text.id, voice.id}));
        // The page carries only the message; the sound is fetched on its own through chatVoice.
        QCOMPARE(awaitCloud(family.parents->chatVoice(voice, phone)), QByteArray("AAC bytes"));
        QCOMPARE(pairingFailureOf([&] { awaitCloud(family.parents->chatVoice(text, phone)); }), QString("这条语音暂时无法下载。"));

        const ChatMessage answer = chatCloudMessage(phone, family.mum.id, ChatSide::parent);
        awaitCloud(family.parents->sendChat(answer, std::nullopt, phone));
        // An empty token is passed as none, which reads from the beginning. The check below
        // therefore asks whether the answer is contained, as older messages may be on the page
        // too.
        const ChatPage next = awaitCloud(family.computer->chatPage(computer, read.token.isEmpty() ? std::nullopt : std::optional(read.token)));
        QVERIFY(chatIds(next.messages).contains(answer.id));
    }

    void forgedSendersAndContactsAreDropped()
    {
        ChatFamily &family = *m_family;
        const ChatEndpoint computer = family.computerEndpoint();
        // Joins the chat zone, which the direct write to the shared database below needs.
        awaitCloud(family.computer->chatContacts(computer));
        // The computer's account writes records that claim to come from the parents' phone.
        const ChatMessage forged = chatCloudMessage(computer, family.mum.id, ChatSide::parent);
        // Its payload is in order, but the loop below stores it under a record name that isn't its
        // id.
        ChatMessage misnamed = chatCloudMessage(computer, family.mum.id, ChatSide::child);
        const ChatMessage honest = chatCloudMessage(computer, family.mum.id, ChatSide::child);
        QList<CloudRecord> records;
        for (const ChatMessage &message : {forged, misnamed, honest}) {
            // A genuine message is stored under its own id. Only the misnamed one gets a fresh
            // name here.
            const QString name = uuidText(message.id == misnamed.id ? QUuid::createUuid() : message.id);
            CloudRecord record("KVChatMessage", CloudRecordID(name, computer.chatZone()));
            record.setValue("payload", message.jsonBytes());
            records.append(record);
        }
        // Written straight to the database, because sendChat would refuse the parent's side from
        // this endpoint. The filtering has to happen in the reader.
        awaitCloud(family.computer->database(computer.chatZone()).modifyRecords(records, QList<CloudRecordID>()));
        // Both ends must drop the same records, so each reads the zone with its own endpoint.
        for (FamilyAccount *reader : {&family.computer, &family.parents}) {
            const ChatEndpoint endpoint = reader == &family.computer ? computer : family.phoneEndpoint();
            QCOMPARE(chatIds(readAll(*reader, endpoint).messages), QList<QUuid>{honest.id});
        }
    }

    void aSecondParentWithoutAPhoneCannotSpeakForTheChild()
    {
        ChatFamily &family = *m_family;
        const ChatEndpoint computer = family.computerEndpoint();
        FamilyAccount second = family.cloud->open();
        // Both addresses are set before the second parent is named, because the household names
        // that parent by address.
        awaitCloud(family.parents.container->setEmailAddress("mama@example.com"));
        awaitCloud(second.container->setEmailAddress("baba@example.com"));
        // Naming the second parent brings the chat's share and links up to date as well.
        awaitCloud(family.parents->setSecondParent(QStringLiteral("baba@example.com"), family.household));
        // Read again, because naming the second parent changed the stored household, and its
        // parentLink is needed in the next step.
        family.household = *awaitCloud(family.parents->household());
        awaitCloud(second->acceptHouseholdInvitation(*family.household.parentLink, true, std::nullopt));
        const Household theirs = *awaitCloud(second->household());
        awaitCloud(second->updateChatAccess(theirs)); // joins the chat zone through its link
        // The owner is the creator's account by name. From the second parent's account the default
        // name would mean a zone of their own.
        const CloudZoneID zone = chatZoneID(family.household.id, family.child.id, family.parents.account);

        // Payload and record name are just as in an honest message from the child. What gives it
        // away is the account that wrote the record.
        const ChatMessage posing = chatCloudMessage(computer, family.mum.id, ChatSide::child);
        CloudRecord record("KVChatMessage", CloudRecordID(uuidText(posing.id), zone));
        record.setValue("payload", posing.jsonBytes());
        awaitCloud(second->database(zone).modifyRecords(QList<CloudRecord>{record}, QList<CloudRecordID>()));
        const ChatMessage honest = chatCloudMessage(computer, family.mum.id, ChatSide::child);
        awaitCloud(family.computer->sendChat(honest, std::nullopt, computer));

        // The posing record was saved without error, yet neither the computer nor the phone shows
        // it.
        QCOMPARE(chatIds(readAll(family.computer, computer).messages), QList<QUuid>{honest.id});
        QCOMPARE(chatIds(readAll(family.parents, family.phoneEndpoint()).messages), QList<QUuid>{honest.id});
    }

    void aBadRecordBetweenTwoGoodOnesIsSkippedOnce_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QByteArray>("payload");
        // A key set to a value (undefined: removed), or the payload's bytes given whole
        // ("-" for a record without payload, "asset" for the JSON in an 8 MB asset).
        QTest::newRow("unknown sender") << "sender" << QJsonValue("grandpa") << QByteArray();
        // JSON that breaks off in the middle, written as it stands in place of the message.
        QTest::newRow("payload not JSON") << "" << QJsonValue() << QByteArray("{\"id\": ");
        QTest::newRow("date as text") << "date" << QJsonValue("yesterday") << QByteArray();
        QTest::newRow("text as number") << "text" << QJsonValue(42) << QByteArray();
        // Undefined removes the key. An invalid or null value would leave it in the payload.
        QTest::newRow("no id") << "id" << QJsonValue(QJsonValue::Undefined) << QByteArray();
        QTest::newRow("no payload") << "" << QJsonValue() << QByteArray("-");
        QTest::newRow("text of 60,001 bytes") << "text" << QJsonValue(QString(60001, u'a')) << QByteArray();
        // Still written inline in the payload field, while the next row, with 8 << 20 = 8,388,608
        // characters, goes through an asset.
        QTest::newRow("text of 900 kB") << "text" << QJsonValue(QString(900000, u'a')) << QByteArray();
        QTest::newRow("text of 8 MB in an asset") << "text" << QJsonValue(QString(8 << 20, u'a')) << QByteArray("asset");
    }

    void aBadRecordBetweenTwoGoodOnesIsSkippedOnce()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QByteArray, payload);
        ChatFamily &family = *m_family;
        const ChatEndpoint computer = family.computerEndpoint();
        const ChatEndpoint phone = family.phoneEndpoint();
        QTemporaryDir folder;
        // The store lies in the temporary folder, which is declared first so that it outlives the
        // session.
        ChatSession session(computer, *family.computer, ChatStore::open(computer, folder.path()));
        // A first pass before there are any messages, so the bad record arrives in a later pass
        // that continues from a cursor.
        awaitCloud(session.sync());
        // Only queued at this point. It goes out with the next sync, which lets the test see
        // whether a bad record holds up sending.
        session.send(family.mum.id, QStringLiteral("我到家了"), std::nullopt, std::nullopt);

        const ChatMessage first = parentCloudMessage(family, QStringLiteral("第一句"));
        awaitCloud(family.parents->sendChat(first, std::nullopt, phone));
        const ChatMessage bad = parentCloudMessage(family, QStringLiteral("坏的"));
        CloudRecord record("KVChatMessage", CloudRecordID(uuidText(bad.id), creatorsChatZone(family)));
        // Starts from a valid message, so each row differs from a good one only in what it
        // changes.
        QJsonObject json = bad.toJson().toObject();
        // For the row "no id" the key is "id" and the value undefined, so the id is removed. Rows
        // with an empty key leave the JSON as it is and work through the payload column.
        if (!key.isEmpty() && value.isUndefined())
            json.remove(key);
        else if (!key.isEmpty())
            json.insert(key, value);
        // Has to live until modifyRecords has run, since the asset only names a file in it.
        QTemporaryDir assets;
        if (payload == "asset") {
            QFile file(assets.filePath("payload"));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(Json::serialize(json)) > 0);
            file.close();
            record.setValue("largePayload", CloudAsset{file.fileName()});
        } else if (payload != "-") {
            // An empty payload column means the edited JSON is stored; otherwise its bytes go in
            // unchanged. The "-" row reaches neither branch, so its record has no payload field at
            // all.
            record.setValue("payload", payload.isEmpty() ? Json::serialize(json) : payload);
        }
        // Written directly, as sendChat takes a message and could not produce most of these
        // records. It goes in after the first good message and before the second.
        awaitCloud(family.parents->database(record.recordID().zoneID).modifyRecords(QList<CloudRecord>{record}, {}));
        // The longest text a sender may write is a good one.
        const ChatMessage second = parentCloudMessage(family, QString(ChatMessage::maximumTextBytes, u'b'));
        awaitCloud(family.parents->sendChat(second, std::nullopt, phone));

        // Announced before the sync that logs it. Qt Test also fails the test if the warning does
        // not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("A zone record was skipped"));
        awaitCloud(session.sync());
        // A skipped record is no sync error; it is reported through skipped and the notice only.
        QCOMPARE(session.errorText(), QString());
        const QList<QUuid> shown = chatIds(session.messages(family.mum.id, 10));
        QVERIFY(shown.contains(first.id) && shown.contains(second.id));
        QVERIFY(!shown.contains(bad.id));
        QCOMPARE(session.skipped().size(), 1);
        QVERIFY2(session.skipped().first().startsWith("有一条家人消息无法读取，已跳过："), qPrintable(session.notice()));
        // A marker of it waits in mum's conversation, dated when the record was made.
        const QList<LostChatMessage> lost = session.lostMessages(family.mum.id);
        QCOMPARE(lost.size(), 1);
        // In the row without an id the payload can't supply it, so the marker takes its id from
        // the record's name.
        QCOMPARE(lost.first().id, bad.id);
        // The lower bound allows one second of difference between the message's date and the date
        // of the record.
        QVERIFY(lost.first().date >= first.date.addingSeconds(-1) && lost.first().date <= Date::now());
        // The rest went on: the child's own message was sent.
        QVERIFY(session.pending().isEmpty());
        // The three are the child's own message and the two good ones from mum; the phone leaves
        // the bad record out as well.
        QCOMPARE(readAll(family.parents, phone).messages.size(), 3);

        // The cursor moved past it: the next pass neither reads it again nor reports it.
        const QByteArray cursor = *session.store().state(ChatStore::cursorKey);
        // Reads from the stored cursor without the session, to see what the cloud itself would
        // still deliver after it.
        const ChatPage after = awaitCloud(family.computer->chatPage(computer, cursor));
        QVERIFY(after.skipped.isEmpty());
        awaitCloud(session.sync());
        // The list belongs to the latest pass, so a pass with nothing bad empties it and the
        // notice with it.
        QVERIFY(session.skipped().isEmpty());
        QCOMPARE(session.notice(), QString());
        // The marker outlives the notice until the child has seen it.
        QCOMPARE(session.lostMessages(family.mum.id), lost);
        // Marking by id is what removes the marker; the syncs before this left it in place.
        session.markLostSeen({bad.id});
        QVERIFY(session.lostMessages(family.mum.id).isEmpty());
    }

    void aVoiceClipBeyondWhatARecordingHoldsIsRefused()
    {
        ChatFamily &family = *m_family;
        const ChatEndpoint computer = family.computerEndpoint();
        const ChatEndpoint phone = family.phoneEndpoint();
        awaitCloud(family.computer->chatContacts(computer));
        // Made as a text message and then turned into a voice message: the text is removed and a
        // length is set.
        ChatMessage minute = parentCloudMessage(family, QString());
        minute.text.reset();
        minute.seconds = 60;
        // Claims the same 60 seconds under a new id, so only the number of bytes sets it apart
        // from the clip that plays.
        ChatMessage huge = minute;
        huge.id = QUuid::createUuid();
        // 60 s at 48 kbit/s, and one byte beyond the room left above it.
        const QByteArray minuteBytes(60 * 48000 / 8, 'a');
        awaitCloud(family.parents->sendChat(minute, minuteBytes, phone));
        // The send goes through; the limit is applied by the receiver in chatVoice, before the
        // clip could be played.
        awaitCloud(family.parents->sendChat(huge, QByteArray(ChatMessage::maximumVoiceBytes + 1, 'a'), phone));
        QCOMPARE(awaitCloud(family.computer->chatVoice(minute, computer)), minuteBytes);
        QCOMPARE(pairingFailureOf([&] { awaitCloud(family.computer->chatVoice(huge, computer)); }),
                 QString("这条语音超出长度上限，无法播放。"));
    }

    void anAccessWithoutComputersStillCarriesTheChildsMessages()
    {
        ChatFamily &family = *m_family;
        const ChatEndpoint computer = family.computerEndpoint();
        // The access record as the parents' phone app writes it: no "computers" key.
        const CloudZoneID zone = creatorsChatZone(family);
        // Changes the published record in place and saves it, so everything but the removed key
        // stays as publication wrote it.
        CloudRecord access = *awaitCloud(family.parents->record("access", zone, family.parents->database(zone)));
        QJsonObject json = recordPayloadJson(access).toObject();
        json.remove("computers");
        setRecordPayload(access, json);
        awaitCloud(family.parents->saveRecord(access));

        const ChatMessage own = chatCloudMessage(computer, family.mum.id, ChatSide::child);
        awaitCloud(family.computer->sendChat(own, std::nullopt, computer));
        // The missing key must not make the phone take the computer's message for a forged one.
        QCOMPARE(chatIds(readAll(family.parents, family.phoneEndpoint()).messages), QList<QUuid>{own.id});
        // A rebuilt store on the computer reads the child's own history back.
        QCOMPARE(chatIds(readAll(family.computer, computer).messages), QList<QUuid>{own.id});
    }

    // Each message saves the access record naming it, in the same operation; the access kept
    // for sending follows those saves, and a change of the access by others is checked again.
    void eachMessageIsNamedByTheAccessAndAChangedAccessIsCheckedAgain()
    {
        ChatFamily &family = *m_family;
        const ChatEndpoint computer = family.computerEndpoint();
        const CloudZoneID zone = creatorsChatZone(family);
        awaitCloud(family.computer->chatContacts(computer));
        // Its token is kept for the handover below, where the page read from it has to contain the
        // change of the access.
        const ChatPage start = readAll(family.computer, computer);
        ChatMessage last;
        // Sending more than once matters: each send changes the access record, so from the second
        // on the kept copy must already follow the save before it.
        for (int index = 0; index < 3; ++index) {
            last = chatCloudMessage(computer, family.mum.id, ChatSide::child);
            awaitCloud(family.computer->sendChat(last, std::nullopt, computer));
            // The page read sees the send's own change of the access and keeps it.
            readAll(family.computer, computer);
        }
        const CloudRecord access = *awaitCloud(family.parents->record("access", zone, family.parents->database(zone)));
        // The field holds the id of the newest message as text, not a list of all three.
        QCOMPARE(std::get<QString>(access.value(QStringLiteral("lastMessage")).value()), uuidText(last.id));

        // The child is being handed over: the access names no computer. The chat's next page
        // shows the change, and the send after it is checked again.
        family.child.destination = QUuid::createUuid();
        family.child.revision = 2;
        family.putChild();
        family.publish();
        // This read is what brings the changed access to the computer. The send below is then
        // judged by it and not by the copy kept from the earlier sends.
        awaitCloud(family.computer->chatPage(computer, start.token));
        const ChatMessage late = chatCloudMessage(computer, family.mum.id, ChatSide::child);
        QCOMPARE(inactiveBindingOf([&] { awaitCloud(family.computer->sendChat(late, std::nullopt, computer)); }),
                 QString("这台电脑的聊天分配已变化。"));
    }

    void sendRefusesWhatDoesNotFitTheEndpoint()
    {
        ChatFamily &family = *m_family;
        const ChatEndpoint computer = family.computerEndpoint();
        // The contact is a random id that the access doesn't list.
        ChatMessage stranger = chatCloudMessage(computer, QUuid::createUuid(), ChatSide::child);
        QCOMPARE(inactiveBindingOf([&] { awaitCloud(family.computer->sendChat(stranger, std::nullopt, computer)); }),
                 QString("收件人已变化。"));
        // The contact is right this time, but the computer's endpoint may send only for the
        // child's side. The refusal is the same as for an unknown recipient.
        ChatMessage asParent = chatCloudMessage(computer, family.mum.id, ChatSide::parent);
        QCOMPARE(inactiveBindingOf([&] { awaitCloud(family.computer->sendChat(asParent, std::nullopt, computer)); }),
                 QString("收件人已变化。"));
        // A voice message has to come with its bytes; the failure is a pairing failure and not a
        // changed binding.
        const ChatMessage voice = chatCloudMessage(computer, family.mum.id, ChatSide::child, 2.0);
        QCOMPARE(pairingFailureOf([&] { awaitCloud(family.computer->sendChat(voice, std::nullopt, computer)); }),
                 QString("语音文件缺失。"));
        // All three were refused before anything was written, so the zone holds no message.
        QVERIFY(readAll(family.computer, computer).messages.isEmpty());
    }

    void aSendThatFindsItsMessageStoredSucceeds()
    {
        ChatFamily &family = *m_family;
        const ChatEndpoint computer = family.computerEndpoint();
        const ChatMessage text = chatCloudMessage(computer, family.mum.id, ChatSide::child);
        awaitCloud(family.computer->sendChat(text, std::nullopt, computer));
        // The answer to a save is lost; the message is on the server already.
        CloudFaults faults(family.cloud->folder());
        // The fault hits the next save only. The message is already stored from the first send, so
        // the situation is the same as when a save worked and its answer was lost.
        faults.failNext(CloudOperation::ModifyRecords, CloudErrorCode::NetworkFailure);
        const std::optional<CloudError> failure = cloudFailure(family.computer->sendChat(text, std::nullopt, computer));
        // After the failed save the send finds an equal message under the same id and counts that
        // as success.
        QVERIFY(!failure);
        // Same id, other text: the stored message doesn't match what was to be sent, so the
        // failure can't be explained away.
        ChatMessage changed = text;
        changed.text = QStringLiteral("改过的");
        // Set again, because the first fault was used up by the send above.
        faults.failNext(CloudOperation::ModifyRecords, CloudErrorCode::NetworkFailure);
        // The original network error comes through. The codes are compared as int, which QCOMPARE
        // can print.
        QCOMPARE(int(cloudFailure(family.computer->sendChat(changed, std::nullopt, computer))->code()),
                 int(CloudErrorCode::NetworkFailure));
    }

    void changedBindingsAreRefused()
    {
        ChatFamily &family = *m_family;
        ChatEndpoint older = family.computerEndpoint();
        // The publication carries generation 1, so an endpoint with 0 belongs to an earlier
        // assignment.
        older.generation = 0;
        QCOMPARE(inactiveBindingOf([&] { awaitCloud(family.computer->chatContacts(older)); }), QString("孩子的电脑已更换。"));

        // The same handover as above, stored with a higher revision before the access is published
        // again.
        family.child.destination = QUuid::createUuid();
        family.child.revision = 2;
        family.putChild();
        family.publish();
        // The assigned-child record still names this computer; the access no longer does.
        QCOMPARE(inactiveBindingOf([&] { awaitCloud(family.computer->chatContacts(family.computerEndpoint())); }),
                 QString("这台电脑的聊天分配已变化。"));

        ChatEndpoint renamedPhone = family.phoneEndpoint();
        // Everything else in the endpoint still fits the phone; only the binding it was registered
        // with differs.
        renamedPhone.phoneBinding = QUuid::createUuid();
        QCOMPARE(inactiveBindingOf([&] { awaitCloud(family.parents->chatContacts(renamedPhone)); }),
                 QString("这部手机的收件身份已变更。"));
    }

    void aComputerWithoutLinkIsToldToWait()
    {
        ChatFamily &family = *m_family;
        const CloudZoneID control = DeviceZones::control(family.mac, QString::fromLatin1(CloudZoneID::currentUserDefaultName));
        const QList<CloudRecordID> link{CloudRecordID("chat-link-" + uuidText(family.child.id), control)};
        // Deleted before the computer has asked for anything. With a new family in each test it
        // hasn't joined the zone yet, so it has no other way in.
        awaitCloud(family.parents.container->privateDatabase().modifyRecords(QList<CloudRecord>(), link));
        QCOMPARE(pairingFailureOf([&] { awaitCloud(family.computer->chatContacts(family.computerEndpoint())); }),
                 QString("请先在家长 iPhone 的「家庭 → 消息」登记本机称呼，再由家庭创建者打开家庭页同步邀请。"));
    }

    void retiredPhonesStayNamedAndDeletedAccessIsNoMessage()
    {
        ChatFamily &family = *m_family;
        const ChatEndpoint computer = family.computerEndpoint();
        // A phone of an account that never was a parent of this household.
        FamilyAccount stranger = family.cloud->open();
        // The phones are registered in a directory record in the household zone, named after the
        // household. Publication takes the contacts from there.
        const CloudRecord phones = *awaitCloud(family.parents->record("chat-phones-" + uuidText(family.household.id),
                                                                     family.household.zone, family.parents->database(family.household.zone)));
        ChatDirectory directory = decodeRecordPayload<ChatDirectory>(phones);
        directory.registerPhone(QUuid::createUuid(), stranger.account, "陌生人", std::nullopt, std::nullopt);
        CloudRecord changed = phones;
        // Puts the extended directory back into the fetched record, so the save updates that
        // record and doesn't create a second one.
        setRecordPayload(changed, directory.toJson());
        awaitCloud(family.parents->saveRecord(changed));
        family.publish();
        const ChatTransport::Contacts contacts = awaitCloud(family.computer->chatContacts(computer));
        // Being in the directory isn't enough to be written to: the unknown account is missing
        // here and appears among the retired contacts, where its name stays available.
        QCOMPARE(contacts.active, QList<ChatContact>{family.mum});
        QCOMPARE(contacts.retired.size(), 1);
        QCOMPARE(contacts.retired.first().name, QString("陌生人"));

        // Its token marks the state before the deletion, so the next page covers exactly what
        // changed since.
        const ChatPage before = readAll(family.computer, computer);
        const QList<CloudRecordID> access{CloudRecordID(
            "access", chatZoneID(family.household.id, family.child.id, QString::fromLatin1(CloudZoneID::currentUserDefaultName)))};
        awaitCloud(family.parents.container->privateDatabase().modifyRecords(QList<CloudRecord>(), access));
        const ChatPage after = awaitCloud(family.computer->chatPage(computer, before.token));
        // The page reports deleted messages only. The access record lies in the same zone, but its
        // deletion must not be taken for one.
        QVERIFY(after.deleted.isEmpty());
    }

    void subscriptionIsMadeOnceAndLeftAlone()
    {
        ChatFamily &family = *m_family;
        awaitCloud(family.computer->ensureChatSubscription(false, true));
        // Fetched by its fixed id from the shared database, since the chat zone belongs to the
        // creator's account and is shared with the computer.
        const CloudSubscription made =
            awaitCloud(family.computer.container->sharedDatabase().fetchSubscription("kivora-chat-child-messages"));
        QCOMPARE(made.recordType, QString("KVChatMessage"));
        // Overwrites the subscription under the same id with a different record type, as a mark
        // that a second creation would wipe out.
        awaitCloud(family.computer.container->sharedDatabase().saveSubscription(
            CloudSubscription("kivora-chat-child-messages", "Other", true)));
        awaitCloud(family.computer->ensureChatSubscription(false, true));
        // The mark is still there, so the second call found a subscription with this id and didn't
        // save its own over it.
        QCOMPARE(awaitCloud(family.computer.container->sharedDatabase().fetchSubscription("kivora-chat-child-messages")).recordType,
                 QString("Other"));
    }
};

KIVORA_REGISTER_TEST(ChatCloudTest)
#include "ChatCloudTest.moc"
