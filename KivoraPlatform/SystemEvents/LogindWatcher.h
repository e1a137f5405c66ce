#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <functional>

class QDBusPendingCallWatcher;

namespace kivora {

/// Follows logind on the system bus: the machine going to sleep and waking or preparing
/// to shut down, and the lock state, activity (fast user switching) and closing of the
/// login session this process belongs to.
///
/// The session is found asynchronously (GetSessionByPID, else the XDG_SESSION_ID of
/// the environment); until it is found, and when there is none, only the machine's
/// events are reported. Lock and activity signals are sent only on a real change of state.
class LogindWatcher : public QObject {
    Q_OBJECT

public:
    explicit LogindWatcher(const QDBusConnection &systemBus, QObject *parent = nullptr);

    /// Answers (on this thread, within `askTimeout`) whether logind says the machine is
    /// preparing to shut down or this session is closing: from what it announced, else
    /// by asking it now. A logind that does not answer counts as "no".
    void askWhetherSystemEnds(std::function<void(bool)> answer);

    static constexpr std::chrono::milliseconds askTimeout{1000};

signals:
    void willSleep();
    void didWake();
    void sessionLocked();
    void sessionUnlocked();
    void sessionBecameInactive();
    void sessionBecameActive();
    /// PrepareForShutdown(true): the machine powers off or restarts.
    void systemWillShutDown();
    /// The session's State became "closing": its user is logging out.
    void sessionClosing();

private slots:
    // Reached by name from QDBusConnection::connect.
    void onPrepareForSleep(bool start);
    void onPrepareForShutdown(bool start);
    void onSessionLock();
    void onSessionUnlock();
    void onSessionPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                    const QStringList &invalidated);

private:
    void findSessionByPid();
    void findSessionById(const QString &sessionId);
    QDBusPendingCallWatcher *callManager(const QString &method, const QVariant &argument);
    void watchSession(const QString &path);
    void fetchSessionState();
    void applySessionState(const QVariantMap &properties, bool announce);
    void setLocked(bool locked, bool announce);
    void setActive(bool active, bool announce);
    void setClosing(bool closing, bool announce);
    /// Reads one property of logind for askWhetherSystemEnds; `held` tells from its value
    /// whether it says the system ends.
    void readEndingProperty(const QString &path, const QString &interface, const QString &name,
                            std::function<bool(const QVariant &)> held, std::function<void(bool)> answer);
    using Announcement = void (LogindWatcher::*)();
    void updateState(bool &state, bool value, bool announce, Announcement whenTrue, Announcement whenFalse);

    QDBusConnection m_bus;
    QString m_sessionPath;
    // A process normally starts inside the active, unlocked session of its user.
    bool m_locked = false;
    bool m_active = true;
    bool m_shuttingDown = false;
    bool m_closing = false;
    // The first reading of the session only seeds the state; later readings announce changes.
    bool m_stateKnown = false;
};

} // namespace kivora
