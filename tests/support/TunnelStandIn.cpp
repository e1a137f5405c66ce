#include "tests/support/TunnelStandIn.h"

#include "tests/support/LoopbackCertificates.h"

#include "KivoraPlatform/SystemInfo/ProcessState.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpSocket>

#include <csignal>
#include <unistd.h>

namespace kivora::test {

namespace {

/// The lowest port the kernel hands out for port 0 and for outgoing connections.
int firstEphemeralPort()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    // The file holds two numbers, such as "32768 60999" once simplified() has turned the tab into
    // a space. An unreadable file gives 0 and so the default below.
    const int first = range.open(QIODevice::ReadOnly) ? range.readAll().simplified().split(' ').value(0).toInt() : 0;
    // freeLoopbackPort() goes 8000 below this value, so a start above 10000 keeps its candidates
    // above 2000, clear of the privileged ports.
    return first > 10000 ? first : 32768;
}

/// A free port for the forwarder, which socat binds only later. It lies below the kernel's
/// own range, so that meanwhile no other test's listener or outgoing connection takes it.
quint16 freeLoopbackPort()
{
    const int below = firstEphemeralPort();
    for (int attempt = 0; attempt < 200; ++attempt) {
        // The upper bound is excluded: with 32768 the candidates are 24768 to 32767.
        const auto port = quint16(QRandomGenerator::global()->bounded(below - 8000, below));
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
    return 0;
}

} // namespace

TunnelStandIn::TunnelStandIn()
{
    connect(&m_edge, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *client = m_edge.nextPendingConnection())
            connect(client, &QTcpSocket::readyRead, this, [this, client] { carry(client); });
    });
}

TunnelStandIn::~TunnelStandIn()
{
    // The edge closes first, so no new client is accepted while the processes are being killed.
    m_edge.close();
    // A test that failed half-way may leave the tunnel running: it must not outlive the folder.
    for (const pid_t pid : tunnelProcesses())
        ::kill(pid, SIGKILL);
}

bool TunnelStandIn::prepare(QString *error)
{
    if (!m_folder.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    if (!makeLoopbackCertificates(m_folder.path(), QStringLiteral("Kivora tunnel test"), error,
                                  {QStringLiteral("*.") + domain}))
        return false;
    if (!m_edge.listen(QHostAddress::LocalHost)) {
        *error = m_edge.errorString();
        return false;
    }
    m_tlsPort = freeLoopbackPort();
    if (m_tlsPort == 0) {
        *error = QStringLiteral("no free port for the forwarder");
        return false;
    }
    return true;
}

// Call after prepare(): before it the forwarder's port is still 0.
QHash<QString, QString> TunnelStandIn::variables(bool gated) const
{
    const QString standIns = qEnvironmentVariable("KIVORA_TEST_SOURCE_DIR") + QStringLiteral("/tests/support/tunnel");
    QHash<QString, QString> settings{
        {QStringLiteral("PATH"), standIns + QLatin1Char(':') + qEnvironmentVariable("PATH")},
        {QStringLiteral("KIVORA_TUNNEL_DOMAIN"), domain},
        {QStringLiteral("KIVORA_TUNNEL_PIDFILE"), pidFile()},
        {QStringLiteral("KIVORA_TUNNEL_TLS_PORT"), QString::number(m_tlsPort)},
        {QStringLiteral("KIVORA_TUNNEL_CERT"), m_folder.filePath(QStringLiteral("server.pem"))},
        {QStringLiteral("KIVORA_TUNNEL_KEY"), m_folder.filePath(QStringLiteral("server.key"))}};
    if (gated)
        settings.insert(QStringLiteral("KIVORA_TUNNEL_GATE"), gateFile());
    return settings;
}

void TunnelStandIn::openGate()
{
    QFile gate(gateFile());
    gate.open(QIODevice::WriteOnly);
}

QString TunnelStandIn::authorityFile() const
{
    return m_folder.filePath(QStringLiteral("ca.pem"));
}

QString TunnelStandIn::chromiumResolverRule() const
{
    return QStringLiteral("MAP %1 127.0.0.1:%2").arg(publicHost).arg(m_tlsPort);
}

QString TunnelStandIn::pidFile() const
{
    return m_folder.filePath(QStringLiteral("cloudflared.pid"));
}

QString TunnelStandIn::gateFile() const
{
    return m_folder.filePath(QStringLiteral("gate"));
}

pid_t TunnelStandIn::cloudflaredProcess() const
{
    QFile file(pidFile());
    return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
}

bool TunnelStandIn::cloudflaredRuns() const
{
    return !ProcessState::hasEnded(cloudflaredProcess());
}

// kill() with pid 0 would signal the test's own process group, so this relies on cloudflaredRuns()
// being false when the pid file gives no pid.
bool TunnelStandIn::endCloudflared() const
{
    return cloudflaredRuns() && ::kill(cloudflaredProcess(), SIGTERM) == 0;
}

QList<pid_t> TunnelStandIn::tunnelProcesses() const
{
    // The folder is unique to this object, so the marker does not match the tunnel of another test
    // running at the same time. Whole environment entries are compared, not parts of them.
    const QByteArray marker = "KIVORA_TUNNEL_PIDFILE=" + pidFile().toUtf8();
    QList<pid_t> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number || pid == ::getpid() || ProcessState::hasEnded(pid))
            continue;
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environment.open(QIODevice::ReadOnly) && environment.readAll().split('\0').contains(marker))
            found.append(pid);
    }
    return found;
}

void TunnelStandIn::carry(QTcpSocket *client)
{
    // Peeking leaves an incomplete request in the socket, so the next readyRead sees it again from
    // its start.
    if (!client->peek(8192).contains("\r\n\r\n"))
        return;
    client->readAll(); // the CONNECT request: every name leads to the forwarder
    // Ends the calls of carry() for this client; what it sends from here on is tunnel data, not a
    // request.
    client->disconnect(this);
    auto *forwarder = new QTcpSocket(client);
    // Counted before the outcome is known, so an attempt that the forwarder refuses counts too.
    ++m_edgeConnections;
    forwarder->connectToHost(QHostAddress::LocalHost, m_tlsPort);
    connect(forwarder, &QTcpSocket::connected, client,
            [client] { client->write("HTTP/1.1 200 Connection established\r\n\r\n"); });
    connect(forwarder, &QTcpSocket::readyRead, client, [client, forwarder] { client->write(forwarder->readAll()); });
    connect(client, &QTcpSocket::readyRead, forwarder, [client, forwarder] { forwarder->write(client->readAll()); });
    connect(forwarder, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
    // Before the forwarder listens the edge refuses, as a tunnel still starting would.
    connect(forwarder, &QTcpSocket::errorOccurred, client, [client] { client->disconnectFromHost(); });
    // The forwarder socket is a child of the client and is deleted with it.
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
}

} // namespace kivora::test
