/*
 * Runs an avahi-daemon on a message bus of its own, in separate network and mount namespaces, so
 * its announcements do not reach the real network. The constructor starts the bus first, because
 * the daemon gets the bus address through its environment. A failure is kept in m_error and stops
 * the steps after it. Construction does not wait for the service, so callers need
 * waitUntilServing() before they use it.
 */
#include "tests/support/PrivateAvahiDaemon.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QTest>

#include <unistd.h>

namespace kivora::test {

PrivateAvahiDaemon::PrivateAvahiDaemon(const QString &hostName, const QString &connectionName)
    : m_hostName(hostName), m_connectionName(connectionName)
{
    if (!m_folder.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    startBus();
    if (m_error.isEmpty())
        startDaemon();
}

PrivateAvahiDaemon::~PrivateAvahiDaemon()
{
    // Qt keeps named connections in a process-wide table, where this one would outlive the object.
    QDBusConnection::disconnectFromBus(m_connectionName);
    // The daemon is a client of the bus, so it ends first. Processes that never started or have
    // already ended are skipped.
    for (QProcess *process : {&m_daemon, &m_bus}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished();
        }
    }
}

bool PrivateAvahiDaemon::writeFile(const QString &name, const QString &text)
{
    // The comparison counts UTF-8 bytes, not characters: "é" is one character but two bytes. The
    // file closes on return, which flushes it before the caller starts the program that reads it.
    QFile file(m_folder.filePath(name));
    if (file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size())
        return true;
    m_error = QStringLiteral("cannot write ") + name;
    return false;
}

void PrivateAvahiDaemon::startBus()
{
    // The policy in the configuration is needed because dbus-daemon refuses ownership of names
    // unless a rule allows it.
    const QString socket = m_folder.filePath(QStringLiteral("system_bus_socket"));
    if (!writeFile(QStringLiteral("bus.conf"),
                   QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                  "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                  "<busconfig><type>system</type><listen>unix:path=%1</listen><auth>EXTERNAL</auth>"
                                  "<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
                                  "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/></policy></busconfig>\n")
                       .arg(socket)))
        return;
    // With --nofork the bus stays the direct child, so its state and terminate() refer to the real
    // process.
    m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + m_folder.filePath(QStringLiteral("bus.conf")),
                                                QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!m_bus.waitForStarted()) {
        m_error = QStringLiteral("dbus-daemon does not start: ") + m_bus.errorString();
        return;
    }
    // Output may arrive in pieces, so this waits for a whole line. It gives up after 10 seconds
    // without output or when the process ends, and the empty address is reported below.
    while (!m_bus.canReadLine() && m_bus.waitForReadyRead(10000)) {
    }
    m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    if (m_address.isEmpty())
        m_error = QStringLiteral("dbus-daemon gave no address");
}

// The shell brings up loopback, which starts out down in a new network namespace. The
// configuration path arrives as $0, so spaces in it do no harm. unshare and the shell each replace
// themselves through exec, so terminate() reaches avahi-daemon itself. The bus stays reachable
// because a socket with a file path is not bound to a network namespace.
void PrivateAvahiDaemon::startDaemon()
{
    if (!writeFile(QStringLiteral("avahi.conf"),
                   QStringLiteral("[server]\nhost-name=%1\nuse-ipv4=yes\nuse-ipv6=no\nenable-dbus=yes\n"
                                  "[publish]\npublish-hinfo=no\npublish-workstation=no\n")
                       .arg(m_hostName)))
        return;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // This variable turns the daemon away from the computer's system bus to the private one.
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
    m_daemon.setProcessEnvironment(environment);
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
    // The daemon keeps its pid file and socket in /run/avahi-daemon, which exists only where
    // the computer's own daemon has run: a private /run holds it. Without root a user
    // namespace gives the right to make the namespaces.
    m_daemon.start(QStringLiteral("unshare"),
                   {geteuid() == 0 ? QStringLiteral("-mn") : QStringLiteral("-rmn"), QStringLiteral("sh"), QStringLiteral("-c"),
                    QStringLiteral("ip link set lo up && mount -t tmpfs tmpfs /run && mkdir /run/avahi-daemon && exec avahi-daemon "
                                   "--no-drop-root --no-chroot --no-rlimits --no-proc-title -f \"$0\""),
                    m_folder.filePath(QStringLiteral("avahi.conf"))});
    if (!m_daemon.waitForStarted()) {
        m_error = QStringLiteral("unshare does not start: ") + m_daemon.errorString();
        return;
    }
    // The name must be unused in this process, as Qt would otherwise hand back the connection
    // already registered under it.
    QDBusConnection::connectToBus(m_address, m_connectionName);
}

// A started process is not yet a usable service, so this polls until the Avahi name has an owner
// on the bus. It stops early if the daemon exits. A failure stays in m_error, so later calls
// return false at once.
bool PrivateAvahiDaemon::waitUntilServing(int milliseconds)
{
    if (!m_error.isEmpty())
        return false;
    const QDeadlineTimer deadline(milliseconds);
    while (!bus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Avahi"))) {
        if (deadline.hasExpired() || m_daemon.state() == QProcess::NotRunning) {
            m_error = QStringLiteral("avahi-daemon does not serve: ") + QString::fromUtf8(m_daemon.readAll());
            return false;
        }
        // qWait() runs the event loop, which also lets QProcess notice that the daemon has ended.
        QTest::qWait(50);
    }
    return true;
}

} // namespace kivora::test
