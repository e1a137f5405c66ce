#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>

#include <sys/types.h>

namespace kivora::test {

/// The tunnel provider as the tests play it, all on loopback:
/// - the stand-in cloudflared of tests/support/tunnel, first on the PATH of `variables()`:
///   it prints "https://kivora-test.<domain>" and the registered connection, and forwards
///   TLS from `tlsPort()` to the table's local port with socat;
/// - the edge: an HTTP CONNECT proxy on `edgePort()` that carries every request to the
///   forwarder, as the provider's edge carries the public name to the tunnel (it refuses
///   while the forwarder is not listening yet);
/// - certificates for "*.<domain>" signed by a private authority (`authorityFile()`).
/// Everything lives in a temporary folder of its own; processes of the tunnel still running
/// when the stand-in goes are killed. GUI thread of the test.
class TunnelStandIn : public QObject {
public:
    static inline const QString domain = QStringLiteral("tunnel.test");
    static inline const QString publicHost = QStringLiteral("kivora-test.tunnel.test");

    TunnelStandIn();
    ~TunnelStandIn() override;

    /// Makes the certificates and opens the edge; false with `error` set when a step fails.
    bool prepare(QString *error);
    /// The variables the program that runs cloudflared needs: PATH with the stand-in first
    /// and the stand-in's own settings. With `gated`, the address waits for `openGate()`.
    QHash<QString, QString> variables(bool gated = false) const;
    void openGate();

    QString authorityFile() const;
    QString folder() const { return m_folder.path(); }
    quint16 edgePort() const { return m_edge.serverPort(); }
    quint16 tlsPort() const { return m_tlsPort; }
    /// How many connections the edge has carried so far.
    int edgeConnections() const { return m_edgeConnections; }
    /// A chromium rule that resolves the public name to the forwarder.
    QString chromiumResolverRule() const;

    /// Whether the stand-in cloudflared last started still runs.
    bool cloudflaredRuns() const;
    /// Ends the stand-in cloudflared last started, as a tunnel that drops; whether it ran.
    bool endCloudflared() const;
    /// Every process that runs with this stand-in's settings in its environment (the
    /// watchdog shell, its watcher, the stand-in, socat and its connections), this one aside.
    QList<pid_t> tunnelProcesses() const;

private:
    void carry(QTcpSocket *client);
    pid_t cloudflaredProcess() const;
    QString pidFile() const;
    QString gateFile() const;

    QTemporaryDir m_folder;
    QTcpServer m_edge;
    quint16 m_tlsPort = 0;
    int m_edgeConnections = 0;
};

} // namespace kivora::test
