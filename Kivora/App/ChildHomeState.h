#pragma once

#include "Kivora/AppShell/ChildProfileList.h"
#include "Kivora/Navigation/WelcomeNavigator.h"
#include "Kivora/Pairing/MacPairing.h"
#include "Kivora/ParentAccess/MacAdmin.h"
#include "Kivora/ParentAccess/PINChallengeHost.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

namespace kivora {

class ChildSession;
class MacActivityLog;

/// What the root of the training window keeps while it lives: which profiles are ready to
/// learn (each with the generation it was found ready at), whether the one automatic
/// sign-in is still available, whether the parent centre is open and how it was entered,
/// and the warm-up's navigator. From these and the child session it chooses the screen:
/// the parent centre, the learning window of the signed-in child, the profile chooser or
/// the first-run warm-up. It signs children in (with the child PIN request where a profile
/// has one) and out when a child switches. GUI thread only.
///
/// The parent access, the PIN challenge's windows and the family pairing are handed in (the
/// page sets them from their singletons). Until the parent access is there no parent counts
/// as set up, so the warm-up shows and nobody is signed in; without the challenge's windows
/// no child PIN is asked, and without a pairing no request for it is heard.
class ChildHomeState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Screen screen READ screen NOTIFY homeChanged)
    Q_PROPERTY(bool parentReady READ parentReady NOTIFY homeChanged)
    Q_PROPERTY(bool readyToLearn READ readyToLearn NOTIFY homeChanged)
    Q_PROPERTY(bool parentCenterOpen READ parentCenterOpen NOTIFY homeChanged)
    Q_PROPERTY(ParentCenterAccess parentCenterAccess READ parentCenterAccess NOTIFY homeChanged)
    Q_PROPERTY(QString returnTitle READ returnTitle NOTIFY homeChanged)
    Q_PROPERTY(kivora::ChildProfileList *readyProfiles READ readyProfileList CONSTANT)
    Q_PROPERTY(bool canSwitchChild READ canSwitchChild NOTIFY homeChanged)
    Q_PROPERTY(QString learnerID READ learnerID NOTIFY learningKeyChanged)
    Q_PROPERTY(QString learningKey READ learningKey NOTIFY learningKeyChanged)
    Q_PROPERTY(bool practicing READ practicing WRITE setPracticing NOTIFY homeChanged)
    Q_PROPERTY(kivora::WelcomeNavigator *welcome READ welcome CONSTANT)
    Q_PROPERTY(QString error READ error NOTIFY homeChanged)
    Q_PROPERTY(bool showPairing READ showPairing WRITE setShowPairing NOTIFY homeChanged)
    Q_PROPERTY(kivora::MacAdmin *admin READ admin WRITE setAdmin NOTIFY adminChanged)
    Q_PROPERTY(kivora::PINChallengeHost *challengeHost READ challengeHost WRITE setChallengeHost
                   NOTIFY challengeHostChanged)
    Q_PROPERTY(kivora::MacPairing *pairing READ pairing WRITE setPairing NOTIFY pairingChanged)

public:
    enum class Screen { ParentCenter, Learning, Chooser, Warmup };
    Q_ENUM(Screen)
    /// How the open parent centre was entered; `Closed` while it is not open.
    enum class ParentCenterAccess { Closed, Setup, Authorized };
    Q_ENUM(ParentCenterAccess)

    static inline const QString parentCenterTitle = QStringLiteral("进入家长管理中心");
    static inline const QString childPINPrompt = QStringLiteral("请输入孩子 PIN");
    static inline const QString automaticReason = QStringLiteral("单档案自动登录");
    static inline const QString tapReason = QStringLiteral("点选免 PIN 档案");
    static inline const QString pinReason = QStringLiteral("孩子 PIN");
    static inline const QString switchReason = QStringLiteral("切换孩子");

    /// The program's root state, over the shared session and journal; the page hands in the
    /// rest.
    explicit ChildHomeState(QObject *parent = nullptr);
    /// With `pairing`, the ready profiles are found again after each household sync pass.
    ChildHomeState(ChildSession &session, MacAdmin &admin, PINChallengeHost &challenge, MacActivityLog &journal,
                   MacPairing *pairing = nullptr, QObject *parent = nullptr);

    Screen screen() const;
    /// A parent PIN is set up and readable.
    bool parentReady() const;
    bool readyToLearn() const { return parentReady() && !readyProfiles().isEmpty(); }
    bool parentCenterOpen() const { return m_parentSetup != ParentCenterAccess::Closed; }
    ParentCenterAccess parentCenterAccess() const { return m_parentSetup; }
    /// The parent centre's way back: "返回学习" when the chooser can follow, else "返回试练".
    QString returnTitle() const;
    /// The available profiles, in stored order, found ready at their current generation
    /// (every available one in the isolated training test).
    QList<ChildProfile> readyProfiles() const;
    ChildProfileList *readyProfileList() { return &m_readyList; }
    bool canSwitchChild() const { return readyProfiles().size() > 1; }
    /// The child whose learning window shows; empty on every other screen.
    QString learnerID() const;
    /// Changes with every sign-in whose learning window shows: a new key, a new window.
    QString learningKey() const;
    bool practicing() const { return m_welcome->practicing(); }
    void setPracticing(bool practicing);
    WelcomeNavigator *welcome() const { return m_welcome; }
    QString error() const;
    bool mayAutoEnter() const { return m_mayAutoEnter; }

    MacAdmin *admin() const { return m_admin; }
    /// Follows `admin`'s parent PIN from now on (and no longer the previous one's), and finds
    /// the ready profiles again.
    void setAdmin(MacAdmin *admin);
    PINChallengeHost *challengeHost() const { return m_challenge; }
    void setChallengeHost(PINChallengeHost *host);
    MacPairing *pairing() const { return m_pairing; }
    /// Follows `pairing`'s passes and requests from now on, and no longer the previous one's;
    /// a request made before is handled once the event loop runs.
    void setPairing(MacPairing *pairing);

    /// Signs a profile in: at once without a child PIN, else after the child PIN request.
    /// `automatic` only for the single ready profile's own sign-in.
    Q_INVOKABLE void pick(const QString &profileID, bool automatic = false);
    /// The child leaves the learning window for the chooser.
    Q_INVOKABLE void switchChild();
    /// Verifies the parent (no check while no parent PIN is set up) and opens the centre.
    Q_INVOKABLE void openParentCenter();
    QCoro::Task<> openParentCenterTask();
    /// Closes the pairing sheet and the parent centre.
    Q_INVOKABLE void leaveParentCenter();
    /// The family pairing sheet is shown over the window (with the parent verification
    /// able to appear over it).
    bool showPairing() const { return m_showPairing; }
    /// The parent centre's "打开家庭配对" (the parent is verified already) and the sheet's "完成".
    void setShowPairing(bool shown);
    /// A request to bring the family pairing forward (the pairing model's `showing`): taken
    /// back at once; unless an invitation is being accepted or the sheet is open, the sheet
    /// opens after the parent verified.
    void handlePairingRequest();
    QCoro::Task<> openPairingAfterVerification();
    /// Finds the ready profiles again, then runs the automatic sign-in step.
    void refreshReady();

signals:
    void homeChanged();
    void learningKeyChanged();
    void adminChanged();
    void challengeHostChanged();
    void pairingChanged();

private:
    /// Over `session` and `journal` alone: no parent access, challenge or pairing yet.
    ChildHomeState(ChildSession &session, MacActivityLog &journal, QObject *parent);

    std::optional<ChildProfile> profileOf(const QUuid &id) const;
    void autoSignIn();
    QCoro::Task<> signInWithoutPIN(ChildProfile profile, QString reason);
    void askForChildPIN(const ChildProfile &profile);
    void publish();

    ChildSession &m_session;
    QPointer<MacAdmin> m_admin;
    QPointer<PINChallengeHost> m_challenge;
    MacActivityLog &m_journal;
    WelcomeNavigator *m_welcome;
    ChildProfileList m_readyList;
    QHash<QUuid, qint64> m_readyGenerations;
    ParentCenterAccess m_parentSetup = ParentCenterAccess::Closed;
    bool m_mayAutoEnter = true;
    bool m_showPairing = false;
    QPointer<MacPairing> m_pairing;
    QString m_learningKey;
};

} // namespace kivora
