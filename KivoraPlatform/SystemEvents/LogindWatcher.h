#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class QDBusPendingCallWatcher;

namespace kivora {

/// Follows logind on the system bus: the machine going to sleep and waking, and the
/// lock state and activity (fast user switching) of the login session this process
/// belongs to.
///
/// The session is found asynchronously (GetSessionByPID, else the XDG_SESSION_ID of
/// the environment); until it is found, and when there is none, only sleep and wake
/// are reported. Lock and activity signals are sent only on a real change of state.
class LogindWatcher : public QObject {
    Q_OBJECT

public:
    explicit LogindWatcher(const QDBusConnection &systemBus, QObject *parent = nullptr);

signals:
    void willSleep();
    void didWake();
    void sessionLocked();
    void sessionUnlocked();
    void sessionBecameInactive();
    void sessionBecameActive();

private slots:
    // Reached by name from QDBusConnection::connect.
    void onPrepareForSleep(bool start);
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
    using Announcement = void (LogindWatcher::*)();
    void updateState(bool &state, bool value, bool announce, Announcement whenTrue, Announcement whenFalse);

    QDBusConnection m_bus;
    QString m_sessionPath;
    // A process normally starts inside the active, unlocked session of its user.
    bool m_locked = false;
    bool m_active = true;
    // The first reading of the session only seeds the state; later readings announce changes.
    bool m_stateKnown = false;
};

} // namespace kivora
