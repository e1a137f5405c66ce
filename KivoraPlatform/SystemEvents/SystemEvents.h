#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>

#include <functional>

namespace kivora {

class LogindWatcher;

/// The system happenings the program reacts to, gathered in one object living on the
/// GUI thread: the wall clock being set, the machine sleeping and waking or shutting down,
/// the login session being locked, switched away from (fast user switching) or closing,
/// and the screen saver taking the screen.
///
/// Missing buses or services are normal (a bare CI machine, a desktop without a screen
/// saver): they are noted once at debug level and their signals simply never come.
///
/// The application's own activation is a GUI matter and is not reported here; the app
/// layer follows QGuiApplication::applicationStateChanged: Qt::ApplicationActive is
/// "became active", leaving it is "resigned active".
class SystemEvents : public QObject {
    Q_OBJECT

public:
    /// The program's watcher of the real buses, made on first use (GUI thread).
    static SystemEvents &shared();

    /// Watches the real system and session buses.
    explicit SystemEvents(QObject *parent = nullptr);
    /// Watches the given connections in their place (tests run a private bus).
    SystemEvents(const QDBusConnection &systemBus, const QDBusConnection &sessionBus, QObject *parent = nullptr);

    /// Answers, soon and on this thread, whether logind says the machine is preparing to
    /// shut down or this login session is closing; "no" without logind.
    void askWhetherSystemEnds(std::function<void(bool)> answer);

signals:
    void clockChanged();
    void willSleep();
    void didWake();
    void sessionLocked();
    void sessionUnlocked();
    void sessionBecameInactive();
    void sessionBecameActive();
    /// logind announced that the machine powers off or restarts.
    void systemWillShutDown();
    /// logind announced that this login session is closing (its user logs out).
    void sessionClosing();
    /// True when the screen saver takes the screen, false when it gives it back.
    void screenSleep(bool asleep);

private:
    QPointer<LogindWatcher> m_logind;
};

} // namespace kivora
