#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace kivora::test {

/// A real Avahi daemon for one test: its own system bus (a dbus-daemon on a socket in a
/// temporary folder) and its own network and mount namespaces, where only the loopback
/// interface exists and /run is a private tmpfs, so nothing it announces leaves this
/// computer and its pid file never meets the computer's own daemon. Stopped with the object.
class PrivateAvahiDaemon {
public:
    /// Starts the bus and the daemon, whose host is `hostName`; the test's connection to
    /// the bus is named `connectionName`.
    PrivateAvahiDaemon(const QString &hostName, const QString &connectionName);
    ~PrivateAvahiDaemon();
    PrivateAvahiDaemon(const PrivateAvahiDaemon &) = delete;
    PrivateAvahiDaemon &operator=(const PrivateAvahiDaemon &) = delete;

    /// Waits until the daemon owns its bus name; false, with `error()` saying why, when it
    /// does not within `milliseconds`.
    bool waitUntilServing(int milliseconds = 20000);
    QString error() const { return m_error; }

    /// The bus address, for more connections of the test.
    QString address() const { return m_address; }
    /// The test's connection to the daemon's bus.
    QDBusConnection bus() const { return QDBusConnection(m_connectionName); }

private:
    bool writeFile(const QString &name, const QString &text);
    void startBus();
    void startDaemon();

    QTemporaryDir m_folder;
    QString m_hostName;
    QString m_connectionName;
    QProcess m_bus;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
};

} // namespace kivora::test
