#pragma once

#include <QObject>
#include <QString>

namespace kivora {

class ChildSession;
class SystemEvents;

/// Signs a PIN-protected child out when the computer changes hands or goes dark: the login
/// session is switched away from, the screens or the whole machine go to sleep, or the
/// program stops being the active application (except in the isolated training test). A
/// child without PIN stays signed in. GUI thread.
class SessionGuards : public QObject {
    Q_OBJECT

public:
    static inline const QString userSwitchReason = QStringLiteral("系统用户切换");
    static inline const QString screenSleepReason = QStringLiteral("显示器休眠");
    static inline const QString leftForegroundReason = QStringLiteral("应用离开前台");

    /// Follows `events` and, when there is a GUI application, its application state.
    SessionGuards(ChildSession &session, SystemEvents &events, QObject *parent = nullptr);

    /// The application's state changed to `state`; leaving the active state signs out.
    void applicationStateChanged(Qt::ApplicationState state);

private:
    void screenSleepChanged(bool asleep);

    ChildSession &m_session;
    Qt::ApplicationState m_applicationState;
};

} // namespace kivora
