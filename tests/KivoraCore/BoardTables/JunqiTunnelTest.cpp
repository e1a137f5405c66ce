#include "KivoraCore/BoardTables/JunqiLAN.h"
#include "KivoraCore/BoardTables/JunqiTunnel.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Training/BoardRoomStore.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "tests/KivoraCore/Training/TrainingTestSupport.h"
#include "tests/support/LoopbackCertificates.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

using namespace kivora;
using namespace kivora::testing;

namespace {

const QString tunnelTestDomain = QStringLiteral("tunnel.test");

QString tunnelFailureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

bool tunnelProcessAlive(const QString &pidFile)
{
    QFile file(pidFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const pid_t pid = file.readAll().trimmed().toInt();
    return pid > 0 && ::kill(pid, 0) == 0;
}

/// A stand-in of the provider's edge for the probe: every HTTPS request, whatever its host,
/// is tunnelled (HTTP CONNECT) to the stand-in cloudflared's TLS port on 127.0.0.1.
class TunnelEdgeProxy : public QTcpServer {
public:
    quint16 target = 0;
    int tunnels = 0;

    TunnelEdgeProxy()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = nextPendingConnection())
                connect(client, &QTcpSocket::readyRead, this, [this, client] { open(client); });
        });
        listen(QHostAddress::LocalHost);
    }

private:
    void open(QTcpSocket *client)
    {
        if (!client->peek(8192).contains("\r\n\r\n"))
            return;
        const QByteArray request = client->readAll();
        client->disconnect(this);
        auto *edge = new QTcpSocket(client);
        ++tunnels;
        edge->connectToHost(QHostAddress::LocalHost, target);
        connect(edge, &QTcpSocket::connected, client, [client] { client->write("HTTP/1.1 200 Connection established\r\n\r\n"); });
        connect(edge, &QTcpSocket::readyRead, client, [client, edge] { client->write(edge->readAll()); });
        connect(client, &QTcpSocket::readyRead, edge, [client, edge] { edge->write(client->readAll()); });
        connect(edge, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        // Before the stand-in's forwarder listens, the edge refuses, as a tunnel still starting would.
        connect(edge, &QTcpSocket::errorOccurred, client, [client] { client->disconnectFromHost(); });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        Q_UNUSED(request)
    }
};

/// A browser table of `kind` served on 127.0.0.1 from a page folder whose pages carry
/// `pageTitle`, the stand-in cloudflared first on the PATH, and the edge proxy with a test
/// authority the probe trusts.
struct TunnelSetting {
    QTemporaryDir folder;
    TrainingFile file;
    std::shared_ptr<TrainingStore> store{file.open()};
    JunqiRoom room;
    std::unique_ptr<JunqiLAN> lan;
    QUrl local;
    TunnelEdgeProxy edge;
    QByteArray path = qgetenv("PATH");
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    QString pidFile = folder.filePath(QStringLiteral("cloudflared.pid"));
    QList<QUrl> links;
    QStringList failures;

    TunnelSetting(BoardGameKind kind, const QString &pageTitle)
        : room(JunqiRoom::create(kind, JunqiMode::internet, std::nullopt, std::nullopt, GoBoardSize::nine))
    {
        BoardRoomStore::openBoardRoom(*store, kind, JunqiMode::internet, std::nullopt, std::nullopt, GoBoardSize::nine);
        room = BoardRoomStore::boardRooms(*store).first();
        QDir(folder.path()).mkpath(QStringLiteral("Web"));
        QFile page(folder.filePath(QStringLiteral("Web/") + kind.pageFile()));
        if (page.open(QIODevice::WriteOnly))
            page.write("<html><head><title>" + pageTitle.toUtf8() + "</title></head></html>");
        page.close();
        lan = std::make_unique<JunqiLAN>(store, room, QStringLiteral("127.0.0.1"));
        lan->setWebRoot(folder.filePath(QStringLiteral("Web")));
        lan->onReady = [this](const QUrl &link) { local = link; };
        lan->start(0);
        QTest::qWaitFor([this] { return !local.isEmpty(); }, 5000);

        QString error;
        QVERIFY2(kivora::test::makeLoopbackCertificates(folder.path(), QStringLiteral("Kivora tunnel test"), &error,
                                                        {QStringLiteral("*.") + tunnelTestDomain}),
                 qPrintable(error));
        QSslConfiguration trusting = tls;
        trusting.addCaCertificates(folder.filePath(QStringLiteral("ca.pem")));
        QSslConfiguration::setDefaultConfiguration(trusting);
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), edge.serverPort()));

        const quint16 tlsPort = freeTunnelPort();
        edge.target = tlsPort;
        const QString standIns = qEnvironmentVariable("KIVORA_TEST_SOURCE_DIR") + QStringLiteral("/tests/support/tunnel");
        qputenv("PATH", standIns.toUtf8() + ':' + path);
        qputenv("KIVORA_TUNNEL_DOMAIN", tunnelTestDomain.toUtf8());
        qputenv("KIVORA_TUNNEL_PIDFILE", pidFile.toUtf8());
        qputenv("KIVORA_TUNNEL_TLS_PORT", QByteArray::number(tlsPort));
        qputenv("KIVORA_TUNNEL_CERT", folder.filePath(QStringLiteral("server.pem")).toUtf8());
        qputenv("KIVORA_TUNNEL_KEY", folder.filePath(QStringLiteral("server.key")).toUtf8());
        UserDefaults::standard().set(JunqiTunnel::domainKey, tunnelTestDomain);
    }

    ~TunnelSetting()
    {
        qputenv("PATH", path);
        for (const char *name : {"KIVORA_TUNNEL_DOMAIN", "KIVORA_TUNNEL_PIDFILE", "KIVORA_TUNNEL_TLS_PORT",
                                 "KIVORA_TUNNEL_CERT", "KIVORA_TUNNEL_KEY", "KIVORA_TUNNEL_EXIT"})
            qunsetenv(name);
        QSslConfiguration::setDefaultConfiguration(tls);
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        UserDefaults::standard().remove(JunqiTunnel::domainKey);
    }

    static quint16 freeTunnelPort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        return probe.serverPort();
    }

    void start(JunqiTunnel &tunnel, BoardGameKind kind)
    {
        tunnel.start(
            local, kind, [this](const QUrl &link) { links.append(link); },
            [this](const QString &failure) { failures.append(failure); });
    }

    bool waitStandInGone() { return QTest::qWaitFor([this] { return !tunnelProcessAlive(pidFile); }, 10000); }
};

} // namespace

class JunqiTunnelTest : public QObject {
    Q_OBJECT

private slots:
    void localLinksOtherThanTheTablesOwnAreRefused_data()
    {
        QTest::addColumn<QString>("local");
        QTest::newRow("https") << QStringLiteral("https://127.0.0.1:8080/#A.B");
        QTest::newRow("another host") << QStringLiteral("http://192.168.1.2:8080/#A.B");
        QTest::newRow("localhost by name") << QStringLiteral("http://localhost:8080/#A.B");
        QTest::newRow("no port") << QStringLiteral("http://127.0.0.1/#A.B");
        QTest::newRow("no fragment") << QStringLiteral("http://127.0.0.1:8080/");
    }

    void localLinksOtherThanTheTablesOwnAreRefused()
    {
        QFETCH(QString, local);
        JunqiTunnel tunnel;
        const QString failure = tunnelFailureOf([&] {
            tunnel.start(QUrl(local), BoardGameKind::go, [](const QUrl &) {}, [](const QString &) {});
        });
        QCOMPARE(failure, QStringLiteral("无法连接本机棋桌。"));
        QVERIFY(!tunnel.running());
    }

    void withoutCloudflaredTheParentIsAskedToInstallIt()
    {
        QTemporaryDir empty;
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", empty.path().toUtf8());
        JunqiTunnel tunnel;
        const QString failure = tunnelFailureOf([&] {
            tunnel.start(QUrl(QStringLiteral("http://127.0.0.1:8080/#A.B")), BoardGameKind::go, [](const QUrl &) {},
                         [](const QString &) {});
        });
        qputenv("PATH", path);
        QCOMPARE(failure, QStringLiteral("请家长在这台电脑安装 cloudflared，然后重试。"));
    }

    void theCheckedPublicAddressBecomesTheLink()
    {
        TunnelSetting setting(BoardGameKind::gomoku, BoardGameKind(BoardGameKind::gomoku).pageTitle());
        JunqiTunnel tunnel;
        setting.start(tunnel, BoardGameKind::gomoku);
        QVERIFY(tunnel.running());
        QCOMPARE(tunnelFailureOf([&] { setting.start(tunnel, BoardGameKind::gomoku); }),
                 QStringLiteral("无法连接本机棋桌。"));
        QVERIFY(QTest::qWaitFor([&] { return !setting.links.isEmpty(); }, 20000));
        QCOMPARE(setting.links.first().toString(),
                 QStringLiteral("https://kivora-test.") + tunnelTestDomain + QStringLiteral("/#") + setting.local.fragment());
        QVERIFY(setting.failures.isEmpty());
        // Stopping ends cloudflared through the watchdog, and reports nothing.
        QVERIFY(tunnelProcessAlive(setting.pidFile));
        tunnel.stop();
        QVERIFY(setting.waitStandInGone());
        QTest::qWait(200);
        QVERIFY(setting.failures.isEmpty());
        QCOMPARE(setting.links.size(), 1);
    }

    void aPageOfAnotherGameIsProbedAgainEachSecond()
    {
        TunnelSetting setting(BoardGameKind::gomoku, BoardGameKind(BoardGameKind::go).pageTitle());
        JunqiTunnel tunnel;
        setting.start(tunnel, BoardGameKind::gomoku);
        QVERIFY(QTest::qWaitFor([&] { return setting.edge.tunnels >= 3; }, 15000));
        QVERIFY(setting.links.isEmpty());
        // Stopping while probing sends no failure, and the child's end sends nothing either.
        tunnel.stop();
        QVERIFY(setting.waitStandInGone());
        QTest::qWait(300);
        QVERIFY(setting.failures.isEmpty());
    }

    void aTunnelThatEndsOnItsOwnIsReportedOnce()
    {
        TunnelSetting setting(BoardGameKind::go, BoardGameKind(BoardGameKind::go).pageTitle());
        qputenv("KIVORA_TUNNEL_EXIT", "0");
        JunqiTunnel tunnel;
        setting.start(tunnel, BoardGameKind::go);
        QVERIFY(QTest::qWaitFor([&] { return !setting.failures.isEmpty(); }, 10000));
        QTest::qWait(200);
        QCOMPARE(setting.failures, QStringList{QStringLiteral("公网连接已断开，请重新生成邀请链接。")});
        QVERIFY(!tunnel.running());
    }

    void theWatchdogEndsCloudflaredWhenTheProgramDies()
    {
        // The watchdog on its own: a shell whose input pipe closes, as when the program ends.
        TunnelSetting setting(BoardGameKind::go, BoardGameKind(BoardGameKind::go).pageTitle());
        QProcess shell;
        shell.setProgram(QStringLiteral("/bin/sh"));
        shell.setArguments({QStringLiteral("-c"), JunqiTunnel::watchdogScript, QStringLiteral("junqi-tunnel"),
                            *JunqiTunnel::findCloudflared(), QStringLiteral("tunnel"), QStringLiteral("--config"),
                            QStringLiteral("/dev/null"), QStringLiteral("--no-autoupdate"), QStringLiteral("--metrics"),
                            QStringLiteral("127.0.0.1:0"), QStringLiteral("--url"), QStringLiteral("http://127.0.0.1:1")});
        shell.start();
        QVERIFY(shell.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return tunnelProcessAlive(setting.pidFile); }, 5000));
        QCOMPARE(JunqiTunnel::watchdogScript.toUtf8().size(), 206);
        shell.closeWriteChannel();
        QVERIFY(shell.waitForFinished(10000));
        QVERIFY(setting.waitStandInGone());
    }
};

KIVORA_REGISTER_TEST(JunqiTunnelTest)
#include "JunqiTunnelTest.moc"
