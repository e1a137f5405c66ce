// The video read service announced through a real Avahi daemon: a private one, on a private
// system bus, in network and mount namespaces of its own where only the loopback interface
// exists, so nothing leaves this computer.

#include "KivoraCore/Video/VideoPlaybackConnection.h"
#include "KivoraCore/Video/VideoPlaybackServer.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Network/LocalServiceDiscovery.h"
#include "tests/support/PrivateAvahiDaemon.h"
#include "tests/support/TestRegistry.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QTest>

#include <memory>

using namespace kivora;

// One daemon serves all the slots: initTestCase starts it and cleanupTestCase drops it. The
// advertiser, the resolver and the client connection meet on its bus.
class VideoServiceAnnouncementTest : public QObject {
    Q_OBJECT

    std::unique_ptr<kivora::test::PrivateAvahiDaemon> m_avahi;

    // Dereferences m_avahi unchecked, so it holds only between initTestCase and cleanupTestCase.
    QDBusConnection bus() const { return m_avahi->bus(); }
    VideoPlaybackServer::Announcer announcer() const
    {
        const QDBusConnection connection = bus();
        return [connection](const QString &name, const QString &type, quint16 port) {
            return std::make_unique<ServiceAdvertisement>(name, type, port, connection);
        };
    }
    // The service is looked up as the device's UUID in upper case without braces. No value means
    // this one lookup found nothing, so callers retry.
    std::optional<ResolvedService> resolve(const QUuid &device) const
    {
        return resolveLocalService(device.toString(QUuid::WithoutBraces).toUpper(), QStringLiteral("_kivora-video._tcp"),
                                   QStringLiteral("local."), 1500, bus());
    }

    /// What a size query over a connection made by the source's name gives: its failure.
    QString readByName(const VideoPlaybackSource &source) const
    {
        VideoPlaybackConnection connection(source, bus());
        // waitFor runs an event loop until the coroutine ends, which gives the caller plain text
        // to compare. An empty string stands for a read that succeeded.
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
        m_avahi = std::make_unique<kivora::test::PrivateAvahiDaemon>(QStringLiteral("kivora-test"),
                                                                     QStringLiteral("kivora-avahi-test"));
        // When this fails, Qt Test skips the slots and the log shows the daemon's own error.
        QVERIFY2(m_avahi->waitUntilServing(), qPrintable(m_avahi->error()));
    }

    void cleanupTestCase() { m_avahi.reset(); }

    void theServiceIsFoundByTheDeviceName()
    {
        VideoPlaybackServer server;
        server.setAnnouncer(announcer());
        const QUuid device = QUuid::createUuid();
        server.listen(QUuid::createUuid(), device, Crypto::randomBytes(32),
                      [](const QUuid &, const QUuid &) { return std::optional<VideoPlaybackFile>(); });
        QVERIFY(server.isAnnounced());
        std::optional<ResolvedService> found;
        // The macro evaluates its expression again at each try, so every try is a new lookup and
        // `found` keeps the last result.
        QTRY_VERIFY_WITH_TIMEOUT((found = resolve(device)).has_value(), 20000);
        QCOMPARE(found->port, server.port());
        QVERIFY(found->address.isLoopback());
        // A client finds the service by the device's name alone; an unknown name cannot be reached.
        const QUuid family = QUuid::createUuid();
        const QByteArray key = Crypto::randomBytes(32);
        server.listen(family, device, key, [](const QUuid &, const QUuid &) { return std::optional<VideoPlaybackFile>(); });
        // This name was announced before, so finding it is not enough: the wait lasts until the
        // record carries the port of the second listen.
        QTRY_VERIFY_WITH_TIMEOUT(resolve(device) && resolve(device)->port == server.port(), 20000);
        // The lookup offers no file, so a server that was reached refuses with this text, the one
        // VideoReplyOpener gives for an empty reply. The next read changes the device alone and
        // gets the unreachable text instead.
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
        // A withdrawn name may still resolve for a while, so its absence is waited for too.
        QTRY_VERIFY_WITH_TIMEOUT(!resolve(device), 20000);
        server.stop();
        QVERIFY(!server.isAnnounced());
        QTRY_VERIFY_WITH_TIMEOUT(!resolve(next), 20000);
    }

    void aRefusedAnnouncementLeavesTheServiceAnswering()
    {
        VideoPlaybackServer server;
        const QString lonely = QStringLiteral("kivora-no-avahi");
        QDBusConnection::connectToBus(m_avahi->address(), lonely);
        const QDBusConnection connection(lonely);
        // The type handed in is replaced by one without the `_name._tcp` form, so the
        // advertisement is refused although the bus itself works.
        server.setAnnouncer([connection](const QString &name, const QString &, quint16 port) {
            // A service name no daemon owns.
            return std::make_unique<ServiceAdvertisement>(name, QStringLiteral("not a type"), port, connection);
        });
        server.listen(QUuid::createUuid(), QUuid::createUuid(), Crypto::randomBytes(32),
                      [](const QUuid &, const QUuid &) { return std::optional<VideoPlaybackFile>(); });
        // Listening and being announced are separate states: a refused advertisement must not take
        // the server down.
        QVERIFY(server.isRunning());
        QVERIFY(!server.isAnnounced());
        // Frees the name in Qt's table of connections. The copies in this scope and in the
        // announcer keep the connection itself until they are destroyed.
        QDBusConnection::disconnectFromBus(lonely);
    }
};

KIVORA_REGISTER_TEST(VideoServiceAnnouncementTest)
#include "VideoServiceAnnouncementTest.moc"
