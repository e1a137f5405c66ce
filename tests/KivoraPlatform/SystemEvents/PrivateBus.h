#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace kivora::test {

/// A D-Bus message bus of its own for one test: a dbus-daemon on a socket in a
/// temporary folder, open to every name, stopped with the object.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    /// Empty when the bus runs, else why it does not.
    QString error() const { return m_error; }
    /// The address programs started for the test connect to.
    QString address() const { return m_address; }

    /// A new connection to the bus under the connection name `name`.
    QDBusConnection connect(const QString &name);

    /// Waits until the bus has handled everything `connection` sent so far.
    static void sync(const QDBusConnection &connection);

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
    QStringList m_connectionNames;
};

} // namespace kivora::test
