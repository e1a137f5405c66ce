#pragma once

#include "KivoraCore/BoardTables/BoardGameKind.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QProcess;
class QTimer;

namespace kivora {

/// The public quick tunnel of an internet table: runs cloudflared as a child process that
/// publishes the table's local HTTP port, reads the public address from its output, checks
/// that the address answers with the game's page and hands over the public invitation link.
/// A watchdog shell ties cloudflared to a pipe only this program holds, so the tunnel ends
/// with the program. GUI thread.
///
///   tunnel.start(QUrl("http://127.0.0.1:51234/#6F1C….K3…"), BoardGameKind::go,
///                [](const QUrl &link) { … },        // "https://<name>.<domain>/#6F1C….K3…"
///                [](const QString &failure) { … });
class JunqiTunnel : public QObject {
    Q_OBJECT

public:
    /// The settings key of the tunnel provider's quick-tunnel domain.
    static inline const QString domainKey = QStringLiteral("junqi.tunnelDomain");
    /// Without a setting: the provider's own quick-tunnel domain.
    static inline const QString defaultDomain = QStringLiteral("trycloudflare.com");
    /// The watchdog given to /bin/sh: it stops cloudflared once its standard input ends.
    static const QString watchdogScript;
    /// The whole attempt ends this long after launch (on the continuous clock, so time the
    /// computer sleeps counts) unless the public page has answered.
    static constexpr double attemptSeconds = 90;

    explicit JunqiTunnel(QObject *parent = nullptr);
    ~JunqiTunnel() override;

    /// Starts cloudflared for the table host's local link "http://127.0.0.1:<port>/#<fragment>".
    /// Throws PairingFailure "无法连接本机棋桌。" while a tunnel runs or for another kind of
    /// link, the installation sentence when no cloudflared is found, and the launch failure.
    /// `onReady` gets the public link at most once; `onFailure` a sentence at most once,
    /// after which the tunnel has stopped.
    void start(const QUrl &local, BoardGameKind kind, std::function<void(const QUrl &)> onReady,
               std::function<void(const QString &)> onFailure);
    /// Ends the tunnel without calling back.
    void stop();
    bool running() const;

    /// The cloudflared to run: the one beside this program, else the first on the PATH.
    static std::optional<QString> findCloudflared();
    /// What the parent is told while no cloudflared is found, with where it comes from.
    static QString installSentence();
    /// The quick-tunnel domain the public address must be in (the setting, else the default).
    static QString quickTunnelDomain();

    /// Test builds only: end-to-end tests stand in for the provider's edge with an HTTP proxy
    /// on loopback, named "127.0.0.1:<port>" in this variable; the probe reaches the public
    /// address through it.
    static constexpr const char *testEdgeVariable = "KIVORA_TEST_TUNNEL_EDGE";
    /// Sends the probes of tunnels made afterwards through the proxy at `edge`
    /// ("<loopback address>:<port>"); anything else (or none) restores direct requests.
    /// Returns whether `edge` was taken.
    static bool useEdgeForTests(const std::optional<QString> &edge);

private:
    struct Reading;

    void readOutput(QProcess *child, const std::shared_ptr<Reading> &reading);
    void probe(QProcess *child, const QUrl &address, const QString &title);
    void probeAnswered(QProcess *child, QNetworkReply *reply, const QUrl &address, const QString &title);
    void fail(QProcess *child, const QString &sentence);

    QPointer<QProcess> m_process;
    QPointer<QTimer> m_timeout;
    QPointer<QTimer> m_retry;
    QPointer<QNetworkReply> m_probe;
    QNetworkAccessManager *m_network = nullptr;
    std::function<void(const QUrl &)> m_onReady;
    std::function<void(const QString &)> m_onFailure;
};

} // namespace kivora
