#pragma once

#include "KivoraCore/Chat/ChatContact.h"
#include "KivoraCore/Chat/ChatEndpoint.h"
#include "KivoraCore/Chat/ChatMessage.h"
#include "KivoraCore/Chat/ChatStore.h"
#include "KivoraCore/Chat/ChatTransport.h"

#include <QCoroTask>

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <exception>
#include <memory>
#include <optional>

namespace kivora {

/// The chat of one endpoint on this computer: the child's conversations with the parents'
/// phones. Keeps the contacts, each contact's latest message and unread count, queues
/// outgoing messages in the store and brings store and cloud into step in sync passes.
/// Works offline from its store; a withdrawn access locks it (recorded in the store).
///
/// GUI thread. Asynchronous work started under an older `epoch` (a lock raised it) stops
/// at its next check without touching state.
class ChatSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    Q_PROPERTY(bool syncing READ syncing NOTIFY syncingChanged)
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(int unreadTotal READ unreadTotal NOTIFY unreadChanged)

public:
    /// The sentences of the session's own refusals.
    static inline const QString contactUnavailableText = QStringLiteral("当前联系人暂时无法收件。");
    static inline const QString badTextText = QStringLiteral("请填写消息，每条文字最多 60 KB。");
    static inline const QString badVoiceText = QStringLiteral("请重新录制语音。");
    static inline const QString reenterText = QStringLiteral("请重新进入当前会话。");
    static constexpr qsizetype maximumTextBytes = ChatMessage::maximumTextBytes;
    static constexpr double maximumVoiceSeconds = 60;

    /// Opens the endpoint's store and restores the session from it; throws what they throw.
    ChatSession(const ChatEndpoint &endpoint, ChatTransport &service, QObject *parent = nullptr);
    /// Restores the session from an open store; throws what reading it throws.
    ChatSession(const ChatEndpoint &endpoint, ChatTransport &service, std::unique_ptr<ChatStore> store,
                QObject *parent = nullptr);

    const ChatEndpoint &endpoint() const { return m_endpoint; }
    ChatStore &store() const { return *m_store; }
    ChatSide side() const { return m_endpoint.side(); }

    /// The active contacts followed by the retired ones; empty while unavailable.
    const QList<ChatContact> &contacts() const { return m_contacts; }
    const QHash<QUuid, ChatMessage> &latest() const { return m_latest; }
    const QHash<QUuid, qint64> &unread() const { return m_unread; }
    const QSet<QUuid> &pending() const { return m_pending; }
    const QSet<QUuid> &activeIDs() const { return m_activeIDs; }
    int revision() const { return m_revision; }
    bool syncing() const { return m_syncing; }
    bool available() const { return m_available; }
    const std::optional<QString> &error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    /// The records the last pass left out because they do not decode or break a bound, one
    /// line each ("" when none): each is reported by the one pass that read it, since the
    /// cursor moves past it.
    const QStringList &skipped() const { return m_skipped; }
    QString notice() const { return m_skipped.join(u'\n'); }
    int epoch() const { return m_epoch; }
    int unreadTotal() const;

    bool canSend(const QUuid &contact) const { return m_available && m_activeIDs.contains(contact); }
    /// The newest `limit` messages of a known contact, oldest first; none while unavailable.
    QList<ChatMessage> messages(const QUuid &contact, qint64 limit);
    /// Queues a text message (`seconds` absent) or a voice message as pending.
    /// "当前联系人暂时无法收件。", "请填写消息，每条文字最多 60 KB。", "请重新录制语音。";
    /// store failures pass through.
    void send(const QUuid &contact, const std::optional<QString> &text, const std::optional<QByteArray> &audio,
              const std::optional<double> &seconds);
    /// One sync pass: access and contacts, the cloud's changes, then the pending queue. Never
    /// fails; a failure ends the pass and is kept in `error`. Returns at once while one runs.
    QCoro::Task<void> sync();
    /// The voice bytes of a message, from the store or downloaded (then stored).
    /// "请重新进入当前会话。" for an unknown contact or an unavailable session;
    /// OperationCancelled when the session was locked meanwhile.
    QCoro::Task<QByteArray> audio(ChatMessage message);
    /// Marks the contact's messages read; a failure is kept in `error`.
    void markRead(const QUuid &contact);
    /// The markers of the lost messages of the contact's conversation, oldest first: those
    /// its account wrote, and those of an account no contact has (shown in every
    /// conversation); none while unavailable.
    QList<LostChatMessage> lostMessages(const QUuid &contact);
    /// The child saw these markers: they are forgotten (a failure is kept in `error`).
    void markLostSeen(const QList<QUuid> &ids);
    /// Re-reads latest messages, unread counts and the pending queue.
    void reload();
    /// Stops all work and forgets the contacts until a pass gets past its access check.
    void lock();
    std::optional<ChatMessage> latestUnread(const QUuid &contact);

signals:
    void revisionChanged();
    void syncingChanged();
    void availableChanged();
    void errorChanged();
    void noticeChanged();
    void contactsChanged();
    void unreadChanged();
    void epochChanged();

private:
    void restore();
    void setSyncing(bool syncing);
    void setAvailable(bool available);
    void setError(const std::optional<QString> &error);
    void setSkipped(const QStringList &skipped);
    void setContacts(const QList<ChatContact> &contacts, const QSet<QUuid> &active);
    void bumpRevision();
    /// Whether the pass begun under `epoch` may go on.
    bool current(int epoch) const { return m_epoch == epoch; }
    void storeAccess();
    void setUnread(const QHash<QUuid, qint64> &unread);
    void failPass(const std::exception_ptr &failure);

    ChatEndpoint m_endpoint;
    ChatTransport &m_service;
    std::unique_ptr<ChatStore> m_store;
    QList<ChatContact> m_contacts;
    QHash<QUuid, ChatMessage> m_latest;
    QHash<QUuid, qint64> m_unread;
    QSet<QUuid> m_pending;
    int m_revision = 0;
    bool m_syncing = false;
    bool m_available = false;
    std::optional<QString> m_error;
    QStringList m_skipped;
    int m_epoch = 0;
    QSet<QUuid> m_activeIDs;
};

} // namespace kivora
