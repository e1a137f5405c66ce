#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace kivora {

/// A logind "delay" inhibitor of sleep: while it is held, logind announces a coming sleep
/// (PrepareForSleep) and then waits, up to its InhibitDelayMaxSec, until the lock is given
/// back. A program that must finish something before the machine sleeps holds it while
/// that something runs and gives it back once its sleep handling is done.
///
/// Taking it asks logind asynchronously; a missing logind (a bare CI machine) is normal and
/// only means no delay is held. GUI thread.
class SleepDelayLock : public QObject {
    Q_OBJECT

public:
    /// A lock on logind of `systemBus`, announced to it as `who` with `why`.
    SleepDelayLock(const QDBusConnection &systemBus, const QString &who, const QString &why,
                   QObject *parent = nullptr);
    ~SleepDelayLock() override;

    /// Asks for the delay unless it is held or being asked for.
    void take();
    /// Gives the delay back (a pending request is given back when it arrives).
    void release();
    /// Whether logind has handed out the delay and it is still held.
    bool held() const { return m_descriptor >= 0; }

signals:
    /// The delay is held now.
    void taken();

private:
    void closeDescriptor();

    QDBusConnection m_bus;
    QString m_who;
    QString m_why;
    int m_descriptor = -1;
    bool m_wanted = false;
    bool m_asking = false;
};

} // namespace kivora
