#pragma once

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>

namespace kivora::test {

/// logind's manager object as far as the program asks it: which session a process or
/// a session id belongs to.
class FakeLogindManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    static constexpr const char *path = "/org/freedesktop/login1";
    static constexpr const char *sessionPath = "/org/freedesktop/login1/session/_32";

    bool knowsProcesses = true;    ///< false: GetSessionByPID fails as for a process outside any session
    QString askedSessionId;        ///< the last id given to GetSession

public slots:
    QDBusObjectPath GetSessionByPID(uint pid);
    QDBusObjectPath GetSession(const QString &sessionId);
};

/// One login session with the two properties the program reads.
class FakeLogindSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool Active READ active)
    Q_PROPERTY(bool LockedHint READ lockedHint)

public:
    bool active() const { ++reads; return isActive; }
    bool lockedHint() const { ++reads; return isLocked; }

    bool isActive = true;
    bool isLocked = false;
    mutable int reads = 0;   ///< property reads so far, to know when the state was fetched
};

} // namespace kivora::test
