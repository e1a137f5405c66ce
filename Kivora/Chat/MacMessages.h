#pragma once

#include "KivoraCore/Chat/ChatSession.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>

namespace kivora {

class MacChat;
struct ChildProfile;

/// The child's family messages page: which of its three states shows (no family yet, the
/// session's contacts beside the chosen conversation, or loading while the chat controller
/// has no session for the child), the contact rows with their last message and unread
/// badge, the chosen contact and the card shown instead of a conversation.
///
/// GUI thread. Follows the controller's sessions and error, the session's contacts, latest
/// messages and unread counts, and the local profiles.
class MacMessages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString profile READ profile WRITE setProfile NOTIFY profileChanged)
    Q_PROPERTY(Shown shown READ shown NOTIFY changed)
    Q_PROPERTY(QString loadingText READ loadingText NOTIFY changed)
    Q_PROPERTY(kivora::ChatSession *session READ session NOTIFY changed)
    Q_PROPERTY(QVariantList contacts READ contacts NOTIFY changed)
    Q_PROPERTY(QString selected READ selected WRITE setSelected NOTIFY changed)
    Q_PROPERTY(QString selectedName READ selectedName NOTIFY changed)
    Q_PROPERTY(bool showsConversation READ showsConversation NOTIFY changed)
    Q_PROPERTY(QString cardTitle READ cardTitle NOTIFY changed)
    Q_PROPERTY(QString cardText READ cardText NOTIFY changed)

public:
    enum class Shown { NoPhone, Conversations, Loading };
    Q_ENUM(Shown)

    static inline const QString loadingDefaultText = QStringLiteral("正在读取家人消息…");

    /// The page of the program's chat controller and local profiles.
    explicit MacMessages(QObject *parent = nullptr);
    /// A page over `chat`, reading the profiles from `profiles`.
    MacMessages(MacChat &chat, std::function<QList<ChildProfile>()> profiles, QObject *parent = nullptr);

    QString profile() const;
    void setProfile(const QString &profile);
    Shown shown() const;
    QString loadingText() const;
    ChatSession *session() const;
    QVariantList contacts() const;
    QString selected() const;
    void setSelected(const QString &contact);
    QString selectedName() const;
    bool showsConversation() const;
    QString cardTitle() const;
    QString cardText() const;

    /// The loading state's first showing: one refresh pass of the controller.
    Q_INVOKABLE void refreshChat();

signals:
    void profileChanged();
    void changed();

private:
    std::optional<ChildProfile> childProfile() const;
    void followSession();
    void applySelectionRule();

    MacChat &m_chat;
    std::function<QList<ChildProfile>()> m_profiles;
    QUuid m_profile;
    std::optional<QUuid> m_selected;
    QPointer<ChatSession> m_followed;
    QList<QMetaObject::Connection> m_sessionConnections;
    QList<QUuid> m_contactIDs;
};

} // namespace kivora
