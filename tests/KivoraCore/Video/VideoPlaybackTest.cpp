/*
 * Runs the read service and its reading connection against each other over loopback sockets,
 * checking whole reads, reading ahead, refused requests, limits on connections and the time limit
 * of a wait. One clip is stored under a vault key for the whole class, and the plain bytes kept in
 * memory are what every successful read is compared with. Most tests talk to a fresh server
 * holding that clip, through a reading connection or a bare socket aimed at its port. A read's
 * exception becomes text on the way back, so the tests tell a refusal from a lost connection by
 * comparing messages.
 */
#include "KivoraCore/Files/FileTransferWire.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Video/VideoPlaybackConnection.h"
#include "KivoraCore/Video/VideoPlaybackLAN.h"
#include "KivoraCore/Video/VideoPlaybackServer.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Network/LocalNetworkInterfaces.h"
#include "tests/KivoraCore/Video/VideoTestFiles.h"
#include "tests/support/TestRegistry.h"

#include <QCoroTask>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <stdexcept>
#include <QtEndian>

#include <memory>

using namespace kivora;
using namespace kivora::test;

namespace {

// Expected when the service took the request but refuses what it asks for; `unreachable` below is
// expected when the connection ends without a reply. Both are compared exactly, so a change of
// wording must be made here too.
const QString unavailableVideo = QStringLiteral("这台电脑上的视频已变化或暂不可播放。");
const QString unreachable = QStringLiteral(
    "无法连接已缓存视频的电脑。请确认 Kivora 正在运行、两台设备在同一局域网，并已允许本地网络访问。");

/// The outcome of one read: the size and bytes, or the failure's text.
struct PlaybackOutcome {
    // Stays -1 on failure, so a failed read can't be mistaken for an empty video.
    qint64 size = -1;
    QByteArray bytes;
    QString failure;
};

// Runs one read to its end and turns a thrown failure into text. waitFor runs an event loop
// meanwhile, so sockets and servers on this thread keep working. The lambda captures by reference,
// which holds because the closure lives until the whole return expression, waitFor included, is
// done.
PlaybackOutcome readOnce(VideoPlaybackConnection &connection, qint64 offset, qint64 count)
{
    return QCoro::waitFor([&]() -> QCoro::Task<PlaybackOutcome> {
        try {
            QCoro::Task<std::pair<qint64, QByteArray>> reading = connection.read(offset, count);
            const auto [size, bytes] = co_await reading;
            co_return PlaybackOutcome{size, bytes, {}};
        } catch (const std::exception &error) {
            co_return PlaybackOutcome{-1, {}, QString::fromUtf8(error.what())};
        }
    }());
}

} // namespace

// Qt Test runs every private slot as a test, except initTestCase, init, cleanup and the `_data`
// functions. init and cleanup surround each data row, not just each function, so rows never share
// a server.
class VideoPlaybackTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The vault key protects the stored file and is given only to the server's side; the playback
    // key seals the traffic and is given to both sides.
    QByteArray m_vaultKey = Crypto::randomBytes(32);
    QByteArray m_playbackKey = Crypto::randomBytes(32);
    QUuid m_family = QUuid::createUuid();
    QUuid m_device = QUuid::createUuid();
    QUuid m_video = QUuid::createUuid();
    QByteArray m_source;
    VaultMedia m_media;
    std::unique_ptr<VideoPlaybackServer> m_server;

    // Describes the served video, with an empty key or a null id standing for the right value. A
    // test can thus get exactly one thing wrong: `source({}, {}, QUuid::createUuid())` differs
    // from the served video only in its version.
    VideoPlaybackSource source(const QByteArray &key = {}, const QUuid &family = {}, const QUuid &version = {}) const
    {
        return VideoPlaybackSource::make(family.isNull() ? m_family : family, m_device, m_video,
                                         version.isNull() ? m_media.id : version, key.isEmpty() ? m_playbackKey : key);
    }
    // Hides QObject::connect inside this class, so a signal connection here needs the qualified
    // name. The port is read at the call, which requires the server from init() to be listening.
    std::unique_ptr<VideoPlaybackConnection> connect(const VideoPlaybackSource &from) const
    {
        return std::make_unique<VideoPlaybackConnection>(from, QHostAddress::LocalHost, m_server->port());
    }
    /// A raw connection to the service, connected.
    std::unique_ptr<QTcpSocket> rawConnection() const
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, m_server->port());
        // Success means that the TCP handshake is done, which the system can complete before the
        // service has taken the connection. Tests that depend on the service's view therefore wait
        // on connectionCount() or the socket's state.
        if (!socket->waitForConnected(5000))
            return nullptr;
        return socket;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(makeTestVideo(m_dir.filePath(QStringLiteral("clip.mp4"))));
        m_source = fileBytes(m_dir.filePath(QStringLiteral("clip.mp4")));
        m_media = VaultMedia::store(m_dir.filePath(QStringLiteral("clip.mp4")), m_dir.path(), m_vaultKey);
    }

    void init()
    {
        m_server = std::make_unique<VideoPlaybackServer>();
        m_server->setAnnouncer(nullptr);
        const VideoPlaybackFile file{m_media, m_dir.path(), m_vaultKey};
        const QUuid video = m_video;
        // The lookup owns copies of the file and id, since it outlives init(). It ignores its
        // second argument, so it offers the same file whatever version is asked for; the refusal
        // of another version has to come from the service.
        m_server->listen(m_family, m_device, m_playbackKey, [=](const QUuid &asked, const QUuid &) {
            return asked == video ? std::optional(file) : std::nullopt;
        });
        QVERIFY(m_server->isRunning());
    }

    void cleanup() { m_server.reset(); }

    void readsAWholeCachedVideo()
    {
        const auto connection = connect(source());
        // A count of zero asks for the size alone.
        const PlaybackOutcome size = readOnce(*connection, 0, 0);
        QCOMPARE(size.failure, QString());
        QCOMPARE(size.size, qint64(m_source.size()));
        QVERIFY(size.bytes.isEmpty());
        QByteArray all;
        // The bytes gathered so far give the next offset. An empty part would repeat the same
        // offset for ever, so the check inside the loop ends the test instead.
        while (all.size() < m_source.size()) {
            const PlaybackOutcome part = readOnce(*connection, all.size(), VideoPlaybackLAN::largestRead);
            QCOMPARE(part.failure, QString());
            QVERIFY(!part.bytes.isEmpty());
            all += part.bytes;
        }
        QVERIFY(all == m_source);
    }

    void readsAheadWithSeveralRequestsOnTheirWay_data()
    {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        // The -1 is replaced by the source's size in the test.
        QTest::newRow("whole video") << qint64(0) << qint64(-1);
        QTest::newRow("unaligned middle") << qint64(1234) << qint64(3 * VideoPlaybackLAN::largestRead + 77);
        QTest::newRow("one byte") << qint64(5) << qint64(6);
    }

    void readsAheadWithSeveralRequestsOnTheirWay()
    {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        if (to < 0)
            to = m_source.size();
        // Keeps the "unaligned middle" row inside the source and makes the whole video take at
        // least five reads.
        QVERIFY(m_source.size() > 4 * VideoPlaybackLAN::largestRead);
        const auto connection = connect(source());
        QByteArray all;
        QList<qint64> sizes;
        QCoro::waitFor(connection->readAhead(from, to, [&](qint64 size, const QByteArray &bytes) {
            sizes << size;
            all += bytes;
        }));
        QVERIFY(all == m_source.mid(from, to - from));
        // Rounds up, since a last partial read still counts as one range: reading [5, 6) gives (1
        // + largestRead - 1) / largestRead = 1.
        QCOMPARE(sizes.size(), int((to - from + VideoPlaybackLAN::largestRead - 1) / VideoPlaybackLAN::largestRead));
        // Each range comes with the size of the whole video, not its own length.
        QVERIFY(std::all_of(sizes.begin(), sizes.end(), [this](qint64 size) { return size == m_source.size(); }));
        // The connection serves the next read after its window emptied.
        QCOMPARE(readOnce(*connection, 0, 10).bytes, m_source.left(10));
    }

    void aReaderThatStopsHalfwayClosesTheConnection()
    {
        const auto connection = connect(source());
        int ranges = 0;
        // The failure is caught inside the task: waitFor ends only with a task that returns.
        const QString failure = QCoro::waitFor([&]() -> QCoro::Task<QString> {
            try {
                co_await connection->readAhead(0, m_source.size(), [&](qint64, const QByteArray &) {
                    // Thrown from inside the callback, this has to pass through readAhead to the
                    // awaiting task unchanged, and no third range may follow it.
                    if (++ranges == 2)
                        throw std::runtime_error("enough");
                });
            } catch (const std::runtime_error &stop) {
                co_return QString::fromUtf8(stop.what());
            }
            co_return QString();
        }());
        QCOMPARE(failure, u"enough"_qs);
        QCOMPARE(ranges, 2);
        // Replies still on their way never pass for the answers to later reads.
        QVERIFY(!readOnce(*connection, 0, 10).failure.isEmpty());
        QTRY_COMPARE(m_server->connectionCount(), qsizetype(0));
    }

    void rangesAndBadRequests_data()
    {
        QTest::addColumn<qint64>("offsetFromEnd");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<bool>("otherVersion");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("failure");
        QTest::newRow("size query") << qint64(-1) << qint64(0) << qint64(0) << false << qint64(0) << QString();
        QTest::newRow("two bytes") << qint64(-1) << qint64(0) << qint64(2) << false << qint64(2) << QString();
        // An offset equal to the size is a valid, empty read; one byte further is refused.
        QTest::newRow("offset at the size") << qint64(0) << qint64(0) << qint64(100) << false << qint64(0) << QString();
        QTest::newRow("clipped at the end") << qint64(10) << qint64(0) << qint64(100) << false << qint64(10) << QString();
        // Too large a count is refused, whereas a range that merely runs past the end is
        // shortened.
        QTest::newRow("count above the largest read") << qint64(-1) << qint64(0) << VideoPlaybackLAN::largestRead + 1 << false
                                                      << qint64(0) << unavailableVideo;
        QTest::newRow("offset past the size") << qint64(-1) << qint64(-2) << qint64(1) << false << qint64(0) << unavailableVideo;
        QTest::newRow("negative offset") << qint64(-1) << qint64(-1) << qint64(1) << false << qint64(0) << unavailableVideo;
        QTest::newRow("negative count") << qint64(-1) << qint64(0) << qint64(-1) << false << qint64(0) << unavailableVideo;
        QTest::newRow("another version") << qint64(-1) << qint64(0) << qint64(10) << true << qint64(0) << unavailableVideo;
    }

    void rangesAndBadRequests()
    {
        QFETCH(qint64, offsetFromEnd);
        QFETCH(qint64, offset);
        QFETCH(qint64, count);
        QFETCH(bool, otherVersion);
        QFETCH(qint64, bytes);
        QFETCH(QString, failure);
        // -2 stands for one past the size; a non-negative offsetFromEnd counts back from it.
        const qint64 size = m_source.size();
        // With a size of 1000, an offsetFromEnd of 10 gives 990, so a count of 100 yields 10
        // bytes. An offset of -2 gives 1001, while -1 goes through as it is and asks for a
        // negative offset.
        const qint64 at = offsetFromEnd >= 0 ? size - offsetFromEnd : offset == -2 ? size + 1 : offset;
        const auto connection = connect(source({}, {}, otherVersion ? QUuid::createUuid() : QUuid()));
        const PlaybackOutcome outcome = readOnce(*connection, at, count);
        QCOMPARE(outcome.failure, failure);
        if (failure.isEmpty()) {
            QCOMPARE(outcome.size, size);
            QVERIFY(outcome.bytes == m_source.mid(at, bytes));
            // The connection carries the next read too.
            QCOMPARE(readOnce(*connection, 0, 3).bytes, m_source.left(3));
        }
    }

    void requestsOfStrangersAreDropped_data()
    {
        QTest::addColumn<bool>("otherKey");
        QTest::addColumn<bool>("otherFamily");
        QTest::newRow("sealed under another family's key") << true << false;
        QTest::newRow("for another family") << false << true;
    }

    void requestsOfStrangersAreDropped()
    {
        QFETCH(bool, otherKey);
        QFETCH(bool, otherFamily);
        const auto connection = connect(source(otherKey ? Crypto::randomBytes(32) : QByteArray(),
                                               otherFamily ? QUuid::createUuid() : QUuid()));
        // Strangers get no refusal message, just a closed connection, so the reader reports the
        // same failure as for a computer it can't reach.
        QCOMPARE(readOnce(*connection, 0, 10).failure, unreachable);
        QTRY_COMPARE(m_server->connectionCount(), qsizetype(0));
    }

    void framesOfBadLengthCloseTheConnection_data()
    {
        QTest::addColumn<quint32>("length");
        // One byte less than the 28 that sealing an empty text takes, as
        // repliesOpenOnlyForTheirRequest shows.
        QTest::newRow("27 bytes") << quint32(27);
        QTest::newRow("2049 bytes") << quint32(2049);
    }

    void framesOfBadLengthCloseTheConnection()
    {
        QFETCH(quint32, length);
        const auto socket = rawConnection();
        QVERIFY(socket);
        char prefix[4];
        qToBigEndian(length, prefix);
        socket->write(prefix, 4);
        // The 27-byte frame is sent whole, but only 64 of the 2049 bytes are, so the service has
        // to close on the announced length without waiting for the rest.
        socket->write(QByteArray(qMin<quint32>(length, 64), 'x'));
        QTRY_COMPARE(socket->state(), QAbstractSocket::UnconnectedState);
        // Nothing was sent back before the close.
        QCOMPARE(socket->bytesAvailable(), qint64(0));
    }

    void repliesOpenOnlyForTheirRequest()
    {
        const QUuid asked = QUuid::createUuid();
        const QByteArray reply = FileTransferWire::seal("x", VideoPlaybackLAN::replyContext(asked), m_playbackKey);
        QCOMPARE(FileTransferWire::open(reply, VideoPlaybackLAN::replyContext(asked), m_playbackKey), QByteArray("x"));
        // The context carries the request's id, so a reply sealed with the right key still fails
        // to open for any other request.
        QVERIFY_THROWS_EXCEPTION(Crypto::CryptoError,
                                 FileTransferWire::open(reply, VideoPlaybackLAN::replyContext(QUuid::createUuid()), m_playbackKey));
        QVERIFY_THROWS_EXCEPTION(Crypto::CryptoError, FileTransferWire::open(QByteArray(27, 0), u"c"_qs, m_playbackKey));
        QCOMPARE(FileTransferWire::seal({}, u"c"_qs, m_playbackKey).size(), 28);
    }

    void sixteenConnectionsAtMost()
    {
        std::vector<std::unique_ptr<QTcpSocket>> open;
        for (int i = 0; i < 16; ++i) {
            open.push_back(rawConnection());
            QVERIFY(open.back());
        }
        // Waits until the service has counted all sixteen, or the next connection might not be the
        // one over the limit.
        QTRY_COMPARE(m_server->connectionCount(), qsizetype(16));
        const auto seventeenth = rawConnection();
        QVERIFY(seventeenth);
        // The seventeenth connects at the TCP level first and is closed by the service afterwards.
        QTRY_COMPARE(seventeenth->state(), QAbstractSocket::UnconnectedState);
        // Closing one connection frees its place, which the read below then uses.
        open.front()->disconnectFromHost();
        QTRY_COMPARE(m_server->connectionCount(), qsizetype(15));
        const auto connection = connect(source());
        QCOMPARE(readOnce(*connection, 0, 4).bytes, m_source.left(4));
    }

    void peersOutsideTheLocalNetworkAreRefused()
    {
        m_server->setPeerFilter([](const QHostAddress &peer) {
            // The filter sees the address a peer connects from. Tolerant conversion also matches
            // the IPv4-mapped form, ::ffff:127.0.0.2.
            return peer.isEqual(QHostAddress(u"127.0.0.2"_qs), QHostAddress::TolerantConversion);
        });
        const auto refused = connect(source());
        QCOMPARE(readOnce(*refused, 0, 4).failure, unreachable);

        QTcpSocket accepted;
        // Binding before connecting sets the source address that the filter accepts. The final
        // count of 1 shows that the refused connection holds no place.
        accepted.bind(QHostAddress(u"127.0.0.2"_qs));
        accepted.connectToHost(QHostAddress::LocalHost, m_server->port());
        QVERIFY(accepted.waitForConnected(5000));
        QTRY_COMPARE(m_server->connectionCount(), qsizetype(1));
    }

    void localPeers_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("local");
        QTest::newRow("loopback") << "127.0.0.1" << true;
        QTest::newRow("other loopback") << "127.8.9.1" << true;
        QTest::newRow("IPv6 loopback") << "::1" << true;
        QTest::newRow("mapped loopback") << "::ffff:127.0.0.1" << true;
        QTest::newRow("link-local") << "169.254.3.4" << true;
        QTest::newRow("IPv6 link-local") << "fe80::1" << true;
        QTest::newRow("this subnet") << "192.168.1.20" << true;
        QTest::newRow("mapped, this subnet") << "::ffff:192.168.1.20" << true;
        QTest::newRow("neighbouring subnet") << "192.168.2.20" << false;
        QTest::newRow("internet") << "203.0.113.5" << false;
        QTest::newRow("IPv6 internet") << "2001:db8::5" << false;
    }

    void localPeers()
    {
        QFETCH(QString, peer);
        QFETCH(bool, local);
        QNetworkAddressEntry home;
        home.setIp(QHostAddress(u"192.168.1.5"_qs));
        home.setPrefixLength(24);
        QCOMPARE(LocalNetwork::isLocalPeer(QHostAddress(peer), {home}), local);
    }

    void listenNeedsA32ByteKey()
    {
        try {
            m_server->listen(m_family, m_device, Crypto::randomBytes(31), {});
            QFAIL("listened with a short key");
        } catch (const PairingFailure &failure) {
            QCOMPARE(failure.message(), u"播放凭据无效。"_qs);
        }
        // init() had left the server running, so a failed listen also ends the earlier service.
        QVERIFY(!m_server->isRunning());
    }

    void aSilentServerTimesOut()
    {
        QTcpServer silent;
        // The system completes the handshake for a listening socket, so the reader connects and
        // then waits for a reply that nobody writes.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        VideoPlaybackConnection connection(source(), QHostAddress::LocalHost, silent.serverPort());
        QElapsedTimer waited;
        waited.start();
        const PlaybackOutcome outcome = readOnce(connection, 0, 0);
        QVERIFY2(!outcome.failure.isEmpty() && outcome.failure != unreachable, qPrintable(outcome.failure));
        // The lower bound keeps a failure that comes at once from passing for a timeout.
        QVERIFY(waited.elapsed() >= 3900);
    }
};

// The .moc include below has to stay, because a class with Q_OBJECT is defined in this source
// file.
KIVORA_REGISTER_TEST(VideoPlaybackTest)
#include "VideoPlaybackTest.moc"
