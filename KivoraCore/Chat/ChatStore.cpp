/*
 * Keeps one endpoint's chat in its own SQLite file, with reads and writes passed as closures to a
 * database queue. Messages are stored as JSON payloads beside the few columns needed for searching
 * and ordering, and two flags drive their life: pending until uploaded, unread until the contact
 * is marked read. Local messages enter through save() and cloud pages through apply(), both using
 * one upsert that lets them meet under the same id. Voice bytes, lost-message markers and small
 * state values such as the sync cursor have tables of their own.
 */
#include "KivoraCore/Chat/ChatStore.h"

#include "KivoraCore/Chat/ChatEndpoint.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace kivora {

namespace {

// Run at each opening, hence IF NOT EXISTS throughout. Times are Unix seconds, and the history
// index has the order page() sorts by. Voice bytes sit in a separate table, so reading history
// doesn't load them.
const QString chatSchema = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS message(\n"
    "    id TEXT PRIMARY KEY, contact TEXT NOT NULL, time REAL NOT NULL,\n"
    "    payload BLOB NOT NULL, pending INTEGER NOT NULL, unread INTEGER NOT NULL);\n"
    "CREATE INDEX IF NOT EXISTS history ON message(contact, time, id);\n"
    "CREATE TABLE IF NOT EXISTS audio(id TEXT PRIMARY KEY, bytes BLOB NOT NULL);\n"
    "CREATE TABLE IF NOT EXISTS state(key TEXT PRIMARY KEY, value BLOB NOT NULL);\n"
    "CREATE TABLE IF NOT EXISTS lost(id TEXT PRIMARY KEY, time REAL NOT NULL, author TEXT NOT NULL);\n"
    // Opening a chat counts the unread and reads the pending queue, and marks a contact read:
    // these two partial indexes hold only the few rows concerned, so none of it grows with
    // the history. Made once in a store of an earlier version, at its next opening.
    "CREATE INDEX IF NOT EXISTS unread ON message(contact) WHERE unread = 1;\n"
    "CREATE INDEX IF NOT EXISTS pending ON message(time, id) WHERE pending = 1;");

// For a known id only the pending flag can change, and only downwards: stored 1 meeting a cloud
// copy's 0 gives 0, while stored 0 meeting 1 stays 0. Payload and unread are left alone, so a
// message already read doesn't turn unread when a page brings it again.
const QString messageUpsert = QStringLiteral(
    "INSERT INTO message(id, contact, time, payload, pending, unread) VALUES(?,?,?,?,?,?)\n"
    "ON CONFLICT(id) DO UPDATE SET pending = MIN(message.pending, excluded.pending)");

QString storeIdText(const QUuid &id)
{
    return uuidText(id);
}

void upsertChatMessage(Database &db, const ChatMessage &message, bool pending, bool unread)
{
    db.execute(messageUpsert, {storeIdText(message.id), storeIdText(message.contact), message.date.unixSeconds(),
                               message.jsonBytes(), pending ? 1 : 0, unread ? 1 : 0});
}

// Expects the payload as the first selected column. One payload that does not decode throws and
// fails the whole list.
QList<ChatMessage> decodeChatRows(const std::vector<Row> &rows)
{
    QList<ChatMessage> messages;
    messages.reserve(static_cast<qsizetype>(rows.size()));
    for (const Row &row : rows)
        messages.append(ChatMessage::fromJsonBytes(row.get<QByteArray>(0)));
    return messages;
}

// The file made empty and private before SQLite opens it: its journal files take the
// database file's mode.
void createPrivateChatFile(const QString &path)
{
    // Without O_TRUNC an existing database keeps its content. The mode given to open() counts only
    // for a newly created file, so fchmod() sets it on an existing one as well.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (descriptor < 0)
        throw KivoraError(QStringLiteral("无法创建消息数据库：%1").arg(path));
    ::fchmod(descriptor, 0600);
    ::close(descriptor);
}

} // namespace

QString ChatStore::defaultFolder()
{
    return QDir(AppPaths::dataRoot()).filePath(QStringLiteral("FamilyChat"));
}

// Hashing gives a name of fixed length with no characters a path could trip over: 64 hex digits
// and the suffix, 71 characters in all. The same identity text leads to the same file again.
QString ChatStore::fileName(const ChatEndpoint &endpoint)
{
    return QString::fromLatin1(Crypto::sha256(endpoint.identityText().toUtf8()).toHex()) + QStringLiteral(".sqlite");
}

std::unique_ptr<ChatStore> ChatStore::open(const ChatEndpoint &endpoint)
{
    return open(endpoint, defaultFolder());
}

// The order matters: the folder must exist before the file can be made, and the file must have its
// private mode before the store's constructor lets SQLite open it.
std::unique_ptr<ChatStore> ChatStore::open(const ChatEndpoint &endpoint, const QString &folder)
{
    if (!AppPaths::ensurePrivateDirectory(folder))
        throw KivoraError(QStringLiteral("无法创建消息文件夹：%1").arg(folder));
    const QString path = QDir(folder).filePath(fileName(endpoint));
    createPrivateChatFile(path);
    return std::make_unique<ChatStore>(path);
}

ChatStore::ChatStore(const QString &path)
    : m_queue(path)
{
    m_queue.write([](Database &db) { db.executeScript(chatSchema); });
}

// Clip and message go in under the same id within one write call. The row starts pending, and
// never unread, since this side wrote it.
void ChatStore::save(const ChatMessage &message, const std::optional<QByteArray> &audio)
{
    m_queue.write([&](Database &db) {
        if (audio)
            db.execute(QStringLiteral("INSERT OR IGNORE INTO audio VALUES(?,?)"), {storeIdText(message.id), *audio});
        upsertChatMessage(db, message, true, false);
    });
}

void ChatStore::apply(const ChatPage &page, ChatSide side, const std::optional<QUuid> &contact)
{
    m_queue.write([&](Database &db) {
        for (const ChatMessage &message : page.messages) {
            // A parent's store takes only its own conversation. An absent contact differs from any
            // message's contact, so then no message is stored.
            if (side == ChatSide::parent && contact != message.contact)
                continue;
            // Messages from the other side arrive unread: for the child's side one sent by a
            // parent gets 1, the child's own gets 0. This counts only when the row is new.
            upsertChatMessage(db, message, false, message.sender != side);
        }
        for (const QUuid &id : page.deleted) {
            const QString text = storeIdText(id);
            // A message still waiting for upload survives a deletion reported by the cloud. The
            // next statement drops the clip only if the row is really gone, so a pending voice
            // message keeps the bytes it has to send.
            db.execute(QStringLiteral("DELETE FROM message WHERE id = ? AND pending = 0"), {text});
            db.execute(QStringLiteral("DELETE FROM audio WHERE id = ? AND NOT EXISTS (SELECT 1 FROM message WHERE id = ?)"),
                       {text, text});
        }
        for (const LostChatMessage &lost : page.lost)
            db.execute(QStringLiteral("INSERT OR IGNORE INTO lost VALUES(?,?,?)"),
                       {storeIdText(lost.id), lost.date.unixSeconds(), lost.author});
        // Only an insert can grow the table, so trimming is needed only here. The newest markers
        // stay, with the id deciding between equal times.
        if (!page.lost.isEmpty())
            db.execute(QStringLiteral("DELETE FROM lost WHERE id NOT IN (SELECT id FROM lost ORDER BY time DESC, id DESC "
                                      "LIMIT ?)"),
                       {qint64(LostChatMessage::maximumKept)});
        // Written after the page's rows, so the cursor is not moved on when one of them throws.
        // The literal key has to equal ChatStore::cursorKey, under which the session reads it
        // back.
        db.execute(QStringLiteral("INSERT OR REPLACE INTO state VALUES('cursor', ?)"), {page.token});
    });
}

QList<LostChatMessage> ChatStore::lostMessages()
{
    return m_queue.read([](Database &db) {
        QList<LostChatMessage> lost;
        for (const Row &row : db.fetchAll(QStringLiteral("SELECT id, time, author FROM lost ORDER BY time, id")))
            lost.append({QUuid::fromString(row.get<QString>(0)), Date::fromUnixSeconds(row.get<double>(1)),
                         row.get<QString>(2)});
        return lost;
    });
}

void ChatStore::removeLost(const QList<QUuid> &ids)
{
    m_queue.write([&](Database &db) {
        for (const QUuid &id : ids)
            db.execute(QStringLiteral("DELETE FROM lost WHERE id = ?"), {storeIdText(id)});
    });
}

// The set must come from a complete read of the cloud, since each sent message outside it is
// deleted with its clip; an empty set removes all sent messages. Pending rows are exempt because
// the cloud can't list what it hasn't received.
void ChatStore::removeSentMessagesOutside(const QSet<QUuid> &present)
{
    m_queue.write([&](Database &db) {
        // The ids are fetched in full before the first delete, so the loop doesn't walk a result
        // that it is changing.
        const std::vector<Row> sent = db.fetchAll(QStringLiteral("SELECT id FROM message WHERE pending = 0"));
        for (const Row &row : sent) {
            const QString text = row.get<QString>(0);
            if (present.contains(QUuid::fromString(text)))
                continue;
            db.execute(QStringLiteral("DELETE FROM message WHERE id = ?"), {text});
            db.execute(QStringLiteral("DELETE FROM audio WHERE id = ?"), {text});
        }
    });
}

// Clears the flag and nothing else; an id without a row changes nothing.
void ChatStore::markSent(const QUuid &id)
{
    m_queue.write([&](Database &db) { db.execute(QStringLiteral("UPDATE message SET pending=0 WHERE id=?"), {storeIdText(id)}); });
}

// Sorting downwards lets LIMIT pick the newest rows, and the reversal restores reading order. With
// times 1 to 5 and a limit of 2 the query gives 5, 4 and the caller gets 4, 5.
QList<ChatMessage> ChatStore::page(const QUuid &contact, qint64 limit)
{
    QList<ChatMessage> newestFirst = m_queue.read([&](Database &db) {
        return decodeChatRows(db.fetchAll(
            QStringLiteral("SELECT payload FROM message WHERE contact=? ORDER BY time DESC,id DESC LIMIT ?"),
            {storeIdText(contact), limit}));
    });
    std::reverse(newestFirst.begin(), newestFirst.end());
    return newestFirst;
}

// Oldest first, so that the session uploads messages in the order they were written.
QList<ChatMessage> ChatStore::pendingMessages()
{
    return m_queue.read([](Database &db) {
        return decodeChatRows(db.fetchAll(QStringLiteral("SELECT payload FROM message WHERE pending=1 ORDER BY time,id")));
    });
}

qint64 ChatStore::unreadCount(const QUuid &contact)
{
    return m_queue.read([&](Database &db) {
        const std::optional<Row> row =
            db.fetchOne(QStringLiteral("SELECT count(*) FROM message WHERE contact=? AND unread=1"), {storeIdText(contact)});
        return row ? row->get<qint64>(0) : qint64(0);
    });
}

// The same order as page(), so with equal times both agree on which message is the newest.
std::optional<ChatMessage> ChatStore::latestUnread(const QUuid &contact)
{
    const QList<ChatMessage> latest = m_queue.read([&](Database &db) {
        return decodeChatRows(db.fetchAll(
            QStringLiteral(
                "SELECT payload FROM message WHERE contact=? AND unread=1 ORDER BY time DESC,id DESC LIMIT 1"),
            {storeIdText(contact)}));
    });
    if (latest.isEmpty())
        return std::nullopt;
    return latest.first();
}

// The condition on unread confines the update to rows that really change and lets SQLite use the
// partial index.
void ChatStore::markRead(const QUuid &contact)
{
    m_queue.write([&](Database &db) {
        db.execute(QStringLiteral("UPDATE message SET unread=0 WHERE contact=? AND unread=1"), {storeIdText(contact)});
    });
}

// An absent key gives nullopt, distinct from a stored empty value. The session relies on this: no
// cursor means a full read, no contacts means a store never filled.
std::optional<QByteArray> ChatStore::state(const QString &key)
{
    return m_queue.read([&](Database &db) -> std::optional<QByteArray> {
        const std::optional<Row> row = db.fetchOne(QStringLiteral("SELECT value FROM state WHERE key=?"), {key});
        if (!row)
            return std::nullopt;
        return row->get<QByteArray>(0);
    });
}

void ChatStore::setState(const QString &key, const QByteArray &value)
{
    m_queue.write([&](Database &db) { db.execute(QStringLiteral("INSERT OR REPLACE INTO state VALUES(?,?)"), {key, value}); });
}

// Gives nullopt for a text message as well as for a voice message whose clip isn't here yet; the
// session then downloads the clip.
std::optional<QByteArray> ChatStore::audio(const QUuid &id)
{
    return m_queue.read([&](Database &db) -> std::optional<QByteArray> {
        const std::optional<Row> row = db.fetchOne(QStringLiteral("SELECT bytes FROM audio WHERE id=?"), {storeIdText(id)});
        if (!row)
            return std::nullopt;
        return row->get<QByteArray>(0);
    });
}

// Replaces a clip already stored under the id, whereas save() keeps the existing one.
void ChatStore::saveAudio(const QByteArray &bytes, const QUuid &id)
{
    m_queue.write([&](Database &db) { db.execute(QStringLiteral("INSERT OR REPLACE INTO audio VALUES(?,?)"), {storeIdText(id), bytes}); });
}

} // namespace kivora
