#pragma once

#include <QDBusConnection>
#include <QObject>

namespace kivora {

/// The system happenings the program reacts to, gathered in one object living on the
/// GUI thread: the wall clock being set, the machine sleeping and waking, the login
/// session being locked or switched away from (fast user switching), and the screen
/// saver taking the screen.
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

signals:
    void clockChanged();
    void willSleep();
    void didWake();
    void sessionLocked();
    void sessionUnlocked();
    void sessionBecameInactive();
    void sessionBecameActive();
    /// True when the screen saver takes the screen, false when it gives it back.
    void screenSleep(bool asleep);
};

} // namespace kivora
