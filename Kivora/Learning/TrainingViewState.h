#pragma once

#include "Kivora/DesignSystem/ChildAvatarValue.h"
#include "Kivora/Learning/LeaveGuard.h"
#include "Kivora/Navigation/AppRouteNavigator.h"
#include "KivoraCore/Profiles/ChildProfile.h"
#include "KivoraCore/Trainer/Trainer.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUuid>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>
#include <optional>

namespace kivora {

class ChildSession;

/// What the learning window of one signed-in child keeps while it is shown: its model, its
/// back/forward navigator and its leave guard, and the reactions that keep them in step
/// with each other and with the child session (page changes, the child's learning
/// settings, wallet checks and repairs, a parent's verification, the calendar day, the
/// save-failure alert). GUI thread only.
class TrainingViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString profileID READ profileIDText WRITE setProfileID NOTIFY profileChanged)
    Q_PROPERTY(QString childName READ childName NOTIFY profileChanged)
    Q_PROPERTY(kivora::ChildAvatarValue childAvatar READ childAvatar NOTIFY childAvatarChanged)
    Q_PROPERTY(kivora::Trainer *model READ model NOTIFY profileChanged)
    Q_PROPERTY(kivora::AppRouteNavigator *navigator READ navigator CONSTANT)
    Q_PROPERTY(kivora::LeaveGuard *leaveGuard READ leaveGuard NOTIFY profileChanged)

public:
    /// Seconds between two wallet refreshes while the rewards page shows.
    static constexpr int rewardRefreshSeconds = 3;

    explicit TrainingViewState(QObject *parent = nullptr);
    /// A window over `session` (the program's session for QML).
    TrainingViewState(ChildSession &session, QObject *parent);
    ~TrainingViewState() override;

    /// The signed-in child; set once, which makes the model.
    QString profileIDText() const;
    void setProfileID(const QString &id);
    QString childName() const;
    /// The child's display avatar (the rabbit before a profile is set).
    ChildAvatarValue childAvatar() const;

    Trainer *model() const { return m_model.get(); }
    AppRouteNavigator *navigator() const { return m_navigator; }
    LeaveGuard *leaveGuard() const { return m_guard.get(); }

    /// The window is shown: the navigator's moves go through the leave guard, and the
    /// child's training database is opened when it is not yet.
    Q_INVOKABLE void shown();
    /// Shows `page` through the navigator (QML passes a `LearningStates.Page`).
    Q_INVOKABLE void openPage(kivora::Trainer::Page page);
    /// A button that leaves the window's flow without a route change.
    void requestLeave(LeaveGuard::Kind kind);
    /// "切换孩子".
    Q_INVOKABLE void requestChildSwitch() { requestLeave(LeaveGuard::Kind::childPicker); }
    /// "家长管理".
    Q_INVOKABLE void requestParentCenter() { requestLeave(LeaveGuard::Kind::parentCenter); }
    /// "重试" of the save-failure alert: saves the result again on the result page, else
    /// reopens the database and reloads the wallet.
    Q_INVOKABLE void retryAfterFailure();
    /// The save-failure alert closed.
    Q_INVOKABLE void dismissFailure();

signals:
    void profileChanged();
    void childAvatarChanged();
    /// The child asked to go back to the profile chooser.
    void switchChildRequested();
    /// The child asked for the parent management centre.
    void parentCenterRequested();

private:
    void makeModel();
    void followModel();
    void pageChanged(Trainer::Page old, Trainer::Page page);
    void applyRoute(const AppRoute &route);
    void openStoreIfMissing();
    std::optional<ChildProfile> profileOf(const QUuid &id) const;
    /// Hands the child's learning settings to the reading model (the grade of lesson 5).
    void applyLearningSettings();
    /// The model's wallet check after a ledger failed its check: the selected child's
    /// local wallet, when no family manages it.
    void checkSelectedLocalWallet();
    void walletRepairsChanged();
    void parentVerificationStarted();
    void followRewardRefresh();
    void scheduleDayChange();
    bool isWalletDamaged() const;

    ChildSession &m_session;
    QUuid m_profileID;
    QUuid m_loginSession;
    std::unique_ptr<Trainer> m_model;
    std::unique_ptr<LeaveGuard> m_guard;
    AppRouteNavigator *m_navigator;
    Trainer::Page m_shownPage = Trainer::Page::today;
    bool m_walletDamaged = false;
    QTimer m_rewardRefresh;
    QTimer m_dayChange;
};

} // namespace kivora
