#pragma once

#include "KivoraCore/Chat/ChatMessage.h"
#include "KivoraCore/Database/DatabaseQueue.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace kivora {

struct ChatEndpoint;

/// The local database of one chat endpoint: its messages with a pending flag (written here,
/// not yet confirmed by the cloud) and an unread flag, the bytes of voice messages, the
/// markers of messages that did not read, and a key/value state (cloud cursor, last
/// contacts, lock). A cache and outbox of the chat zone.
///
/// Each operation runs synchronously through the file's serial queue in its own transaction
/// and passes database and JSON errors on unchanged. Message ids and contacts are stored as
/// upper-case UUID text, times as seconds since 1970.
class ChatStore {
public:
    /// Keys of the state table.
    static inline const QString cursorKey = QStringLiteral("cursor");
    static inline const QString contactsKey = QStringLiteral("contacts");
    static inline const QString activeKey = QStringLiteral("active");
    static inline const QString lockedKey = QStringLiteral("locked");

    /// Opens (creating) the endpoint's file in "FamilyChat" under the data root: a folder only
    /// this user may enter, files only this user may read. Throws what the folder, the file
    /// or the schema throws.
    static std::unique_ptr<ChatStore> open(const ChatEndpoint &endpoint);
    /// The same, in `folder` instead of the data root's "FamilyChat".
    static std::unique_ptr<ChatStore> open(const ChatEndpoint &endpoint, const QString &folder);
    /// The file name of an endpoint's store: SHA-256 of its identity text, in lower-case
    /// hexadecimal, followed by ".sqlite".
    static QString fileName(const ChatEndpoint &endpoint);
    /// The data root's folder of the chat stores.
    static QString defaultFolder();

    explicit ChatStore(const QString &path);

    QString path() const { return m_queue.path(); }

    /// Stores an outgoing message as pending (with its voice bytes, when given). A message
    /// already stored keeps its row and its first voice bytes.
    void save(const ChatMessage &message, const std::optional<QByteArray> &audio);
    /// Applies one page of cloud changes with its cursor, all or nothing. `side` is this
    /// endpoint's side; a parent-side endpoint keeps only the messages of its own `contact`.
    void apply(const ChatPage &page, ChatSide side, const std::optional<QUuid> &contact);
    /// Removes the sent messages (and their voice) whose ids are not in `present`: after a
    /// full read of the chat, what it did not list was deleted while our cursor was expired.
    void removeSentMessagesOutside(const QSet<QUuid> &present);
    void markSent(const QUuid &id);
    /// The newest `limit` messages of the contact, oldest first.
    QList<ChatMessage> page(const QUuid &contact, qint64 limit);
    /// The pending messages, oldest first (ties by id text).
    QList<ChatMessage> pendingMessages();
    qint64 unreadCount(const QUuid &contact);
    std::optional<ChatMessage> latestUnread(const QUuid &contact);
    void markRead(const QUuid &contact);
    /// The markers of the records pages left out (see ChatPage::lost), oldest first; apply
    /// keeps the newest LostChatMessage::maximumKept.
    QList<LostChatMessage> lostMessages();
    void removeLost(const QList<QUuid> &ids);
    std::optional<QByteArray> state(const QString &key);
    void setState(const QString &key, const QByteArray &value);
    std::optional<QByteArray> audio(const QUuid &id);
    void saveAudio(const QByteArray &bytes, const QUuid &id);

private:
    DatabaseQueue m_queue;
};

} // namespace kivora
