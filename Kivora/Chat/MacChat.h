#pragma once

#include "KivoraCore/Chat/ChatEndpoint.h"
#include "KivoraCore/Chat/ChatSession.h"
#include "KivoraCore/Profiles/ChildProfile.h"

#include <QCoroTask>

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace kivora {

class ChildSession;
class MacPairing;

/// This computer's owner of the family chat sessions: one open ChatSession per linked
/// child profile, on that child's endpoint, and the chat-message subscription of each
/// cloud database the children's chats live in. Driven by the refresh loop, the chat's
/// silent pushes, the family messages page and the reset of the household links.
///
/// GUI thread. A pass started before a reset stops at its next check without opening
/// anything.
class MacChat : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)

public:
    /// What a pass reads and opens; the program's root hands the shared instance `family()`'s.
    struct Services {
        std::function<QList<ChildProfile>()> profiles;
        std::function<QString()> installation;
        /// Opens the session of an endpoint; may throw.
        std::function<std::unique_ptr<ChatSession>(const ChatEndpoint &)> openSession;
        /// Makes sure of the child side's chat subscription in the shared or private database.
        std::function<QCoro::Task<void>(bool shared)> ensureSubscription;

        /// The children of `session`, on `pairing`'s installation and cloud service; both must
        /// outlive the chat.
        static Services family(ChildSession &session, MacPairing &pairing);
    };

    /// The program's chat, without services until the program's root hands them in.
    static MacChat &shared();

    /// Without services (a window test's own instance) a pass finds nothing to do.
    explicit MacChat(Services services = {}, QObject *parent = nullptr);
    ~MacChat() override;

    /// Hands in what passes read and open (the program's root, to the shared chat at start-up,
    /// before any pass).
    void setServices(Services services) { m_services = std::move(services); }

    /// The open session of a child profile, or none.
    ChatSession *session(const QUuid &profile) const { return m_sessions.value(profile); }
    Q_INVOKABLE kivora::ChatSession *sessionFor(const QString &profile) const;
    /// The unread messages of a child profile's session (0 without one): the learning
    /// window's family badge.
    int unreadTotalFor(const QUuid &profile) const;
    QList<QUuid> profilesWithSessions() const { return m_sessions.keys(); }
    const std::optional<QString> &error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    bool refreshing() const { return m_refreshing; }
    /// The cloud scopes whose subscription this run made sure of (true: shared).
    const QSet<bool> &subscriptions() const { return m_subscriptions; }
    int epoch() const { return m_epoch; }

    /// One pass: keeps, opens or replaces each linked child's session and syncs them one
    /// after another. Never fails; a session that cannot be opened ends the pass with `error`.
    QCoro::Task<> refresh();
    /// Locks and drops every session and forgets the subscriptions.
    void reset();

signals:
    void sessionsChanged();
    /// Some session's unread counts changed, or the sessions did.
    void unreadChanged();
    void errorChanged();
    void refreshingChanged();

private:
    void setError(const std::optional<QString> &error);
    void setRefreshing(bool refreshing);
    void dropSession(const QUuid &profile);

    Services m_services;
    QHash<QUuid, ChatSession *> m_sessions;
    std::optional<QString> m_error;
    QSet<bool> m_subscriptions;
    bool m_refreshing = false;
    int m_epoch = 0;
};

} // namespace kivora
