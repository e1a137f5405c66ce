// The family chat's two speed goals, each beside its anchor measured in the same run:
//
// - send to read: the child's message saved by the computer's chat path and read by the
//   parents' phone through its chat page (a change-token read of the chat zone), beside the
//   raw stand-in doing the same work: a plain record saved into the chat zone by the
//   computer's account and read by the parents' zone-change fetch. Goal: at most 2 times.
// - opening a conversation with 1,000, 10,000 and 100,000 stored messages: the store opened,
//   the session restored from it (latest message, unread count and pending queue of each
//   contact) and the conversation's first page read and marked read, as the child's window
//   does. Goal: 100,000 within 1.2 times 1,000.
// - reload: the conversation's 10,000 messages read back from the chat store (opened anew,
//   every payload decoded), beside the store's own query in the sqlite3 program on the same
//   file, its output read to the end. Goal: at most 3 times. A stricter anchor is printed
//   too: the query through SQLite's interface in this process, every row stepped and its
//   payload read, nothing decoded.
#include "KivoraCore/Chat/ChatMessage.h"
#include "KivoraCore/Chat/ChatSession.h"
#include "KivoraCore/Chat/ChatStore.h"
#include "KivoraCore/Foundation/JsonCoding.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "tests/KivoraCore/Chat/ChatFamily.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kivora;
using namespace kivora::test;

namespace {

constexpr int deliveries = 40;
constexpr int storedMessages = 10000;
constexpr int reloads = 5;

double medianMilliseconds(std::vector<qint64> nanoseconds)
{
    std::sort(nanoseconds.begin(), nanoseconds.end());
    return double(nanoseconds[nanoseconds.size() / 2]) / 1e6;
}

ChatMessage childMessage(const ChatEndpoint &endpoint, const QUuid &contact, const QString &text)
{
    return {QUuid::createUuid(), endpoint.family, endpoint.child, contact, ChatSide::child, Date::now(), text, std::nullopt};
}

/// The chat path: the computer sends, the phone reads pages from its token until it has it.
qint64 sendToRead(ChatFamily &family, QByteArray &phoneToken, int index)
{
    const ChatEndpoint computer = family.computerEndpoint();
    const ChatEndpoint phone = family.phoneEndpoint();
    const ChatMessage message = childMessage(computer, family.mum.id, QStringLiteral("第 %1 句").arg(index));
    QElapsedTimer timer;
    timer.start();
    awaitCloud(family.computer->sendChat(message, std::nullopt, computer));
    for (bool found = false; !found;) {
        const ChatPage page = awaitCloud(family.parents->chatPage(phone, phoneToken.isEmpty() ? std::nullopt : std::optional(phoneToken)));
        phoneToken = page.token;
        found = std::any_of(page.messages.cbegin(), page.messages.cend(),
                            [&message](const ChatMessage &read) { return read.id == message.id; });
    }
    return timer.nsecsElapsed();
}

/// The raw stand-in: a record of the same payload saved into the chat zone by the computer's
/// account, read by the parents' zone-change fetch from their token.
qint64 rawSaveAndRead(ChatFamily &family, QByteArray &parentsToken, int index)
{
    const ChatEndpoint computer = family.computerEndpoint();
    const ChatMessage message = childMessage(computer, family.mum.id, QStringLiteral("第 %1 句").arg(index));
    CloudRecord record(QStringLiteral("KVBenchNote"), CloudRecordID(uuidText(message.id), computer.chatZone()));
    record.setValue(QStringLiteral("payload"), message.jsonBytes());
    QElapsedTimer timer;
    timer.start();
    awaitCloud(family.computer->database(computer.chatZone()).modifyRecords(QList<CloudRecord>{record}, QList<CloudRecordID>()));
    // The parents own the chat zone: to them it is a zone of their own private database.
    const CloudZoneID parentsZone = chatZoneID(computer.family, computer.child, QString::fromLatin1(CloudZoneID::currentUserDefaultName));
    for (bool found = false; !found;) {
        const CloudZoneChanges changes = awaitCloud(family.parents->database(parentsZone).fetchZoneChanges(parentsZone, parentsToken));
        parentsToken = changes.changeToken;
        const QList<CloudRecordResult> &read = changes.modifications.results;
        found = std::any_of(read.cbegin(), read.cend(), [&record](const CloudRecordResult &result) {
            return result.record && result.recordID.recordName == record.recordID().recordName;
        });
    }
    return timer.nsecsElapsed();
}

void benchSendToRead()
{
    ChatFamily family;
    awaitCloud(family.computer->chatContacts(family.computerEndpoint()));
    QByteArray phoneToken;
    QByteArray parentsToken;
    // Both readers start at the zone's present end.
    sendToRead(family, phoneToken, -1);
    rawSaveAndRead(family, parentsToken, -1);
    std::vector<qint64> chat;
    std::vector<qint64> raw;
    for (int index = 0; index < deliveries; ++index) {
        raw.push_back(rawSaveAndRead(family, parentsToken, index));
        chat.push_back(sendToRead(family, phoneToken, index));
    }
    const double chatMs = medianMilliseconds(chat);
    const double rawMs = medianMilliseconds(raw);
    std::printf("send to the parents' read: %.2f ms (median of %d)\n", chatMs, deliveries);
    std::printf("anchor, raw stand-in save and zone read: %.2f ms\n", rawMs);
    std::printf("ratio: %.2f (goal <= 2)\n", chatMs / rawMs);
}

void fillStore(ChatStore &store, const ChatEndpoint &endpoint, const QUuid &contact)
{
    for (int index = 0; index < storedMessages; ++index) {
        ChatMessage message = childMessage(endpoint, contact, QStringLiteral("这是第 %1 条消息，今天学了什么？").arg(index));
        message.date = Date(message.date.secondsSinceReferenceDate() + index);
        store.save(message, std::nullopt);
    }
}

qint64 anchorQuery(const QString &path, const QUuid &contact, qint64 *rows)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *statement = nullptr;
    QElapsedTimer timer;
    timer.start();
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_prepare_v2(db, "SELECT payload FROM message WHERE contact=? ORDER BY time DESC,id DESC LIMIT ?", -1, &statement, nullptr);
    // The store keeps ids as upper-case UUID text without braces.
    const QByteArray contactText = contact.toString(QUuid::WithoutBraces).toUpper().toUtf8();
    sqlite3_bind_text(statement, 1, contactText.constData(), int(contactText.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(statement, 2, storedMessages);
    qint64 bytes = 0;
    *rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        bytes += QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, 0)), sqlite3_column_bytes(statement, 0)).size();
        ++*rows;
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    const qint64 elapsed = timer.nsecsElapsed();
    if (bytes == 0)
        std::printf("anchor: the query read nothing\n");
    return elapsed;
}

/// The same query in the sqlite3 program, its rows read to the end of its output.
qint64 commandLineQuery(const QString &path, const QUuid &contact, qint64 *bytes)
{
    const QString query = QStringLiteral("SELECT payload FROM message WHERE contact='%1' ORDER BY time DESC,id DESC LIMIT %2;")
                              .arg(contact.toString(QUuid::WithoutBraces).toUpper())
                              .arg(storedMessages);
    QElapsedTimer timer;
    timer.start();
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), path, query});
    sqlite.waitForFinished(60000);
    *bytes = sqlite.readAllStandardOutput().size();
    return timer.nsecsElapsed();
}

void benchReload()
{
    QTemporaryDir folder;
    ChatFamily family;
    const ChatEndpoint endpoint = family.computerEndpoint();
    QString path;
    {
        const std::unique_ptr<ChatStore> store = ChatStore::open(endpoint, folder.path());
        path = store->path();
        fillStore(*store, endpoint, family.mum.id);
    }
    std::vector<qint64> reloadsTimed;
    std::vector<qint64> opens;
    std::vector<qint64> anchors;
    std::vector<qint64> commandLines;
    qint64 printed = 0;
    qsizetype loaded = 0;
    qint64 anchorRows = 0;
    for (int round = 0; round < reloads; ++round) {
        QElapsedTimer timer;
        timer.start();
        const std::unique_ptr<ChatStore> store = ChatStore::open(endpoint, folder.path());
        opens.push_back(timer.nsecsElapsed());
        loaded = store->page(family.mum.id, storedMessages).size();
        reloadsTimed.push_back(timer.nsecsElapsed());
        anchors.push_back(anchorQuery(path, family.mum.id, &anchorRows));
        commandLines.push_back(commandLineQuery(path, family.mum.id, &printed));
    }
    const double reloadMs = medianMilliseconds(reloadsTimed);
    const double anchorMs = medianMilliseconds(anchors);
    const double commandLineMs = medianMilliseconds(commandLines);
    std::printf("reloading %lld messages from the chat store: %.2f ms (median of %d; opening the store %.2f ms)\n",
                qlonglong(loaded), reloadMs, reloads, medianMilliseconds(opens));
    std::printf("anchor, the same query in the sqlite3 program (%lld bytes printed): %.2f ms\n", qlonglong(printed), commandLineMs);
    std::printf("ratio: %.2f (goal <= 3)\n", reloadMs / commandLineMs);
    std::printf("stricter anchor, the same query through SQLite's interface in this process (%lld rows): %.2f ms\n",
                qlonglong(anchorRows), anchorMs);
    std::printf("ratio: %.2f\n", reloadMs / anchorMs);
}

/// A store of `count` messages with `contact`, every other one from the parent (read), all
/// sent, written in one transaction; the session's contacts stored as a pass leaves them.
void fillOpeningStore(ChatStore &store, const ChatEndpoint &endpoint, const ChatContact &contact, int count)
{
    ChatPage page;
    page.token = "bench";
    const double start = Date::now().secondsSinceReferenceDate() - count;
    for (int index = 0; index < count; ++index) {
        ChatMessage message = childMessage(endpoint, contact.id, QStringLiteral("这是第 %1 条消息，今天学了什么？").arg(index));
        message.date = Date(start + index);
        if (index % 2 == 1)
            message.sender = ChatSide::parent;
        page.messages.append(message);
    }
    store.apply(page, ChatSide::child, std::nullopt);
    store.markRead(contact.id);
    store.setState(ChatStore::contactsKey, Json::serialize(Json::encode(QList<ChatContact>{contact})));
    store.setState(ChatStore::activeKey, Json::serialize(Json::encode(QList<QUuid>{contact.id})));
}

/// Opening the conversation: store, session restored from it, first page read and marked read.
qint64 openConversation(const ChatEndpoint &endpoint, ChatTransport &transport, const QString &folder,
                        const QUuid &contact)
{
    QElapsedTimer timer;
    timer.start();
    ChatSession session(endpoint, transport, ChatStore::open(endpoint, folder));
    const QList<ChatMessage> shown = session.messages(contact, 40 + 1);
    session.markRead(contact);
    const qint64 elapsed = timer.nsecsElapsed();
    if (shown.size() != 41)
        std::printf("opening showed %lld messages\n", qlonglong(shown.size()));
    return elapsed;
}

void benchOpening()
{
    ChatFamily family;
    QList<std::pair<int, double>> figures;
    for (const int count : {1000, 10000, 100000}) {
        QTemporaryDir folder;
        const ChatEndpoint endpoint = family.computerEndpoint();
        {
            const std::unique_ptr<ChatStore> store = ChatStore::open(endpoint, folder.path());
            fillOpeningStore(*store, endpoint, family.mum, count);
        }
        std::vector<qint64> opens;
        for (int round = 0; round < reloads; ++round)
            opens.push_back(openConversation(endpoint, *family.computer, folder.path(), family.mum.id));
        figures.append({count, medianMilliseconds(opens)});
    }
    for (const auto &[count, ms] : figures)
        std::printf("opening a conversation of %d messages: %.2f ms (median of %d)\n", count, ms, reloads);
    std::printf("anchor, opening with 1000 messages: %.2f ms\n", figures.first().second);
    std::printf("ratio 100000 / 1000: %.2f (goal <= 1.2)\n", figures.last().second / figures.first().second);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchSendToRead();
    benchOpening();
    benchReload();
    return 0;
}
