// The video read service announced through a real Avahi daemon: a private one, on a private
// system bus, in network and mount namespaces of its own where only the loopback interface
// exists, so nothing leaves this computer.

#include "KivoraCore/Video/VideoPlaybackConnection.h"
#include "KivoraCore/Video/VideoPlaybackServer.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Network/LocalServiceDiscovery.h"
#include "tests/support/TestRegistry.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>

using namespace kivora;

namespace {

const QString avahiBusName = QStringLiteral("kivora-avahi-test");

bool writeAnnouncementFile(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
}

} // namespace

class VideoServiceAnnouncementTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_avahi;
    QString m_address;

    QDBusConnection bus() const { return QDBusConnection(avahiBusName); }
    VideoPlaybackServer::Announcer announcer() const
    {
        const QDBusConnection connection = bus();
        return [connection](const QString &name, const QString &type, quint16 port) {
            return std::make_unique<ServiceAdvertisement>(name, type, port, connection);
        };
    }
    std::optional<ResolvedService> resolve(const QUuid &device) const
    {
        return resolveLocalService(device.toString(QUuid::WithoutBraces).toUpper(), QStringLiteral("_kivora-video._tcp"),
                                   QStringLiteral("local."), 1500, bus());
    }

    /// What a size query over a connection made by the source's name gives: its failure.
    QString readByName(const VideoPlaybackSource &source) const
    {
        VideoPlaybackConnection connection(source, bus());
        return QCoro::waitFor([&]() -> QCoro::Task<QString> {
            try {
                QCoro::Task<std::pair<qint64, QByteArray>> reading = connection.read(0, 0);
                co_await reading;
                co_return QString();
            } catch (const std::exception &error) {
                co_return QString::fromUtf8(error.what());
            }
        }());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString socket = m_dir.filePath(QStringLiteral("system_bus_socket"));
        QVERIFY(writeAnnouncementFile(
            m_dir.filePath(QStringLiteral("bus.conf")),
            QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>system</type><listen>unix:path=%1</listen><auth>EXTERNAL</auth>"
                           "<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
                           "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/></policy></busconfig>\n")
                .arg(socket)));
        QVERIFY(writeAnnouncementFile(m_dir.filePath(QStringLiteral("avahi.conf")),
                                      QStringLiteral("[server]\nhost-name=kivora-test\nuse-ipv4=yes\nuse-ipv6=no\n"
                                                     "enable-dbus=yes\n[publish]\npublish-hinfo=no\n"
                                                     "publish-workstation=no\n")));
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + m_dir.filePath(QStringLiteral("bus.conf")),
                                                    QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        QVERIFY(m_bus.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 10000);
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();

        // The daemon's runtime folder is private, so its pid file never meets a daemon of the
        // computer; without root a user namespace gives the right to make the namespaces.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
        m_avahi.setProcessEnvironment(environment);
        m_avahi.setProcessChannelMode(QProcess::MergedChannels);
        m_avahi.start(QStringLiteral("unshare"),
                      {geteuid() == 0 ? QStringLiteral("-mn") : QStringLiteral("-rmn"), QStringLiteral("sh"),
                       QStringLiteral("-c"),
                       QStringLiteral("ip link set lo up && mount -t tmpfs tmpfs /run/avahi-daemon && exec avahi-daemon "
                                      "--no-drop-root --no-chroot --no-rlimits --no-proc-title -f \"$0\""),
                       m_dir.filePath(QStringLiteral("avahi.conf"))});
        QVERIFY(m_avahi.waitForStarted());
        QDBusConnection::connectToBus(m_address, avahiBusName);
        QVERIFY(bus().isConnected());
        QTRY_VERIFY2_WITH_TIMEOUT(bus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Avahi")),
                                  qPrintable(QString::fromUtf8(m_avahi.readAll())), 20000);
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(avahiBusName);
        for (QProcess *process : {&m_avahi, &m_bus}) {
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished();
            }
        }
    }

    void theServiceIsFoundByTheDeviceName()
    {
        VideoPlaybackServer server;
        server.setAnnouncer(announcer());
        const QUuid device = QUuid::createUuid();
        server.listen(QUuid::createUuid(), device, Crypto::randomBytes(32),
                      [](const QUuid &, const QUuid &) { return std::optional<VideoPlaybackFile>(); });
        QVERIFY(server.isAnnounced());
        std::optional<ResolvedService> found;
        QTRY_VERIFY_WITH_TIMEOUT((found = resolve(device)).has_value(), 20000);
        QCOMPARE(found->port, server.port());
        QVERIFY(found->address.isLoopback());
        // A client finds the service by the device's name alone; an unknown name cannot be reached.
        const QUuid family = QUuid::createUuid();
        const QByteArray key = Crypto::randomBytes(32);
        server.listen(family, device, key, [](const QUuid &, const QUuid &) { return std::optional<VideoPlaybackFile>(); });
        QTRY_VERIFY_WITH_TIMEOUT(resolve(device) && resolve(device)->port == server.port(), 20000);
        QCOMPARE(readByName(VideoPlaybackSource::make(family, device, QUuid::createUuid(), QUuid::createUuid(), key)),
                 QStringLiteral("这台电脑上的视频已变化或暂不可播放。"));
        QCOMPARE(readByName(VideoPlaybackSource::make(family, QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid(), key)),
                 QStringLiteral("无法连接已缓存视频的电脑。请确认 Kivora 正在运行、两台设备在同一局域网，并已允许本地网络访问。"));

        // Restarting for another device announces the new name; the old one goes.
        const QUuid next = QUuid::createUuid();
        server.listen(QUuid::createUuid(), next, Crypto::randomBytes(32),
                      [](const QUuid &, const QUuid &) { return std::optional<VideoPlaybackFile>(); });
        QTRY_VERIFY_WITH_TIMEOUT((found = resolve(next)).has_value(), 20000);
        QCOMPARE(found->port, server.port());
        QTRY_VERIFY_WITH_TIMEOUT(!resolve(device), 20000);
        server.stop();
        QVERIFY(!server.isAnnounced());
        QTRY_VERIFY_WITH_TIMEOUT(!resolve(next), 20000);
    }

    void aRefusedAnnouncementLeavesTheServiceAnswering()
    {
        VideoPlaybackServer server;
        const QString lonely = QStringLiteral("kivora-no-avahi");
        QDBusConnection::connectToBus(m_address, lonely);
        const QDBusConnection connection(lonely);
        server.setAnnouncer([connection](const QString &name, const QString &, quint16 port) {
            // A service name no daemon owns.
            return std::make_unique<ServiceAdvertisement>(name, QStringLiteral("not a type"), port, connection);
        });
        server.listen(QUuid::createUuid(), QUuid::createUuid(), Crypto::randomBytes(32),
                      [](const QUuid &, const QUuid &) { return std::optional<VideoPlaybackFile>(); });
        QVERIFY(server.isRunning());
        QVERIFY(!server.isAnnounced());
        QDBusConnection::disconnectFromBus(lonely);
    }
};

KIVORA_REGISTER_TEST(VideoServiceAnnouncementTest)
#include "VideoServiceAnnouncementTest.moc"
