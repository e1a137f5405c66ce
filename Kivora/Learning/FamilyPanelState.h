#pragma once

#include "Kivora/Learning/LearningWindowFollower.h"
#include "KivoraCore/Session/FamilyLink.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

class ChildSession;
class JunqiHost;
class JunqiHosts;
struct JunqiBinding;

/// The learning window's "连接家人" page: a child learning only on this computer can ask
/// for the family pairing; a child linked to the household reaches the family messages and
/// can invite a parent to a board game: the chosen game's family table is opened and the
/// window goes to it. The chosen game and Go board size live as long as the window.
/// Keeps nothing else; GUI thread only.
class FamilyPanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivora::TrainingViewState *viewState READ viewState WRITE setViewState NOTIFY viewStateChanged)
    Q_PROPERTY(bool linked READ linked NOTIFY changed)
    Q_PROPERTY(bool showsInvitation READ showsInvitation NOTIFY changed)
    Q_PROPERTY(QStringList gameTitles READ gameTitles CONSTANT)
    Q_PROPERTY(QStringList goSizeTitles READ goSizeTitles CONSTANT)
    Q_PROPERTY(int invitationGame READ invitationGame WRITE setInvitationGame NOTIFY changed)
    Q_PROPERTY(int invitationGoSize READ invitationGoSize WRITE setInvitationGoSize NOTIFY changed)
    Q_PROPERTY(bool hasTable READ hasTable NOTIFY changed)
    Q_PROPERTY(bool canInvite READ canInvite NOTIFY changed)
    Q_PROPERTY(bool showsGoSize READ showsGoSize NOTIFY changed)
    Q_PROPERTY(QString inviteTitle READ inviteTitle NOTIFY changed)
    Q_PROPERTY(bool inviteEnabled READ inviteEnabled NOTIFY changed)
    Q_PROPERTY(bool showsWaitNote READ showsWaitNote NOTIFY changed)

public:
    static inline const QString localText =
        QStringLiteral("你正在本机学习。想和家人聊天或邀请家长下棋时，可以请家长连接 iPhone 并分配孩子档案。");
    static inline const QString waitNote = QStringLiteral("家庭同步后就能发送邀请。");

    explicit FamilyPanelState(QObject *parent = nullptr);
    /// A panel over `session` and the host registry `hosts` (the program's for QML), whose
    /// "请家长连接 iPhone" asks `familyLink` for the pairing sheet.
    FamilyPanelState(ChildSession &session, JunqiHosts &hosts, QObject *parent,
                     FamilyLink &familyLink = FamilyLink::shared());

    TrainingViewState *viewState() const { return m_follower.viewState(); }
    void setViewState(TrainingViewState *viewState);

    /// The profile is linked to a household family.
    bool linked() const;
    /// Linked, and the child's training database is open: the game pickers and the button.
    bool showsInvitation() const;
    /// "军棋" … "围棋", in the order of the game kinds.
    QStringList gameTitles() const;
    /// "9 路", "13 路", "19 路".
    QStringList goSizeTitles() const;
    /// Index into `gameTitles` (a BoardGameKind case); junqi at first.
    int invitationGame() const { return m_invitationGame; }
    void setInvitationGame(int game);
    /// Index into `goSizeTitles`; nineteen lines at first.
    int invitationGoSize() const { return m_invitationGoSize; }
    void setInvitationGoSize(int size);
    /// The chosen game's table holds a room.
    bool hasTable() const;
    /// The host's family binding belongs to this profile's family, child and generation.
    bool canInvite() const;
    bool showsGoSize() const;
    QString inviteTitle() const;
    bool inviteEnabled() const { return hasTable() || canInvite(); }
    bool showsWaitNote() const { return !hasTable() && !canInvite(); }

    /// Whether `binding` belongs to the profile's family, child and generation; never for a
    /// profile without family or child.
    static bool bindingMatchesProfile(const JunqiBinding &binding, const ChildProfile &profile);

    /// "请家长连接 iPhone": asks the child home to bring the family pairing forward.
    Q_INVOKABLE void askForPairing();
    /// "家人消息".
    Q_INVOKABLE void openMessages();
    /// The invitation button: opens the chosen game's family table unless it has one, then
    /// goes to the game's table.
    Q_INVOKABLE void sendInvitation();

signals:
    void viewStateChanged();
    void changed();

private:
    std::optional<ChildProfile> profile() const;
    /// The child's host on the open training database, while the invitation shows.
    JunqiHost *host() const;
    /// Takes the child's host from the registry (registering one when missing) whenever the
    /// profile, the training database or the registry changed.
    void followHost();
    void follow();

    ChildSession &m_session;
    JunqiHosts &m_hosts;
    FamilyLink &m_familyLink;
    LearningWindowFollower m_follower;
    int m_invitationGame = 0;
    int m_invitationGoSize = 2;
    QPointer<JunqiHost> m_followedHost;
    bool m_followingHost = false;
    QMetaObject::Connection m_hostConnection;
};

} // namespace kivora
