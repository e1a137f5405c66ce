// Reading ahead over one connection with several requests on their way: replies in the wrong
// order or mixed together, a peer that stops halfway, and cancelling while requests wait, each
// over a real socket on 127.0.0.1 (a scripted peer, or the real read service).

#include "KivoraCore/Files/FileTransferWire.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Video/VideoPlaybackConnection.h"
#include "KivoraCore/Video/VideoPlaybackLAN.h"
#include "KivoraCore/Video/VideoPlaybackServer.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "tests/KivoraCore/Video/VideoTestFiles.h"
#include "tests/support/TestRegistry.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <functional>
#include <memory>

using namespace kivora;
using namespace kivora::test;

namespace {

const QString pipelineUnreachable = QStringLiteral(
    "无法连接已缓存视频的电脑。请确认 Kivora 正在运行、两台设备在同一局域网，并已允许本地网络访问。");
const QString pipelineNotAuthentic = QStringLiteral("sealed box failed authentication");

/// One step of a scripted peer: what it writes once the requests it names have arrived.
struct ScriptedPeerStep {
    enum Kind {
        Reply,           ///< the whole reply to request `first`
        HalfReply,       ///< the first half of that reply's frame
        Interleaved,     ///< the frames of `first` and `second`, their bytes mixed in 1000-byte pieces
        Close,           ///< closes the connection (once request `first` came: no request is left unread)
    };
    Kind kind = Reply;
    int first = 0;
    int second = 0;
};

/// A read service that follows a script on its one connection, answering with replies sealed
/// as the real service seals them.
class ScriptedPeer : public QObject {
public:
    ScriptedPeer(QByteArray source, QByteArray key, QList<ScriptedPeerStep> script)
        : m_source(std::move(source)), m_key(std::move(key)), m_script(std::move(script))
    {
        m_listener.listen(QHostAddress::LocalHost);
        connect(&m_listener, &QTcpServer::newConnection, this, [this] {
            m_socket = m_listener.nextPendingConnection();
            connect(m_socket, &QIODevice::readyRead, this, [this] { takeRequests(); });
            connect(m_socket, &QAbstractSocket::disconnected, this, [this] { m_gone = true; });
        });
    }

    quint16 port() const { return m_listener.serverPort(); }
    qsizetype requestCount() const { return m_requests.size(); }
    /// Whether the reading side closed the connection.
    bool readerGone() const { return m_gone; }

private:
    void takeRequests()
    {
        for (;;) {
            char prefix[4];
            if (m_socket->peek(prefix, 4) != 4)
                break;
            const qint64 length = qFromBigEndian<quint32>(prefix);
            if (m_socket->bytesAvailable() < 4 + length)
                break;
            m_socket->read(4);
            const QByteArray box = m_socket->read(length);
            m_requests.append(VideoPlaybackLAN::Request::fromJson(
                Json::parse(FileTransferWire::open(box, VideoPlaybackLAN::requestContext(), m_key))));
        }
        play();
    }

    /// Writes the steps whose requests have arrived, in order.
    void play()
    {
        while (m_next < m_script.size()) {
            const ScriptedPeerStep &step = m_script.at(m_next);
            if (std::max(step.first, step.kind == ScriptedPeerStep::Interleaved ? step.second : 0) >= m_requests.size())
                return;
            ++m_next;
            switch (step.kind) {
            case ScriptedPeerStep::Reply:
                m_socket->write(replyFrame(m_requests.at(step.first)));
                break;
            case ScriptedPeerStep::HalfReply: {
                const QByteArray frame = replyFrame(m_requests.at(step.first));
                m_socket->write(frame.left(frame.size() / 2));
                break;
            }
            case ScriptedPeerStep::Interleaved: {
                const QByteArray one = replyFrame(m_requests.at(step.first));
                const QByteArray other = replyFrame(m_requests.at(step.second));
                for (qsizetype at = 0; at < std::max(one.size(), other.size()); at += 1000)
                    m_socket->write(one.mid(at, 1000) + other.mid(at, 1000));
                break;
            }
            case ScriptedPeerStep::Close:
                m_socket->disconnectFromHost();
                return;
            }
        }
    }

    QByteArray replyFrame(const VideoPlaybackLAN::Request &request) const
    {
        QByteArray plaintext(8, Qt::Uninitialized);
        qToBigEndian<qint64>(m_source.size(), plaintext.data());
        plaintext += m_source.mid(request.offset, std::min<qint64>(m_source.size() - request.offset, request.count));
        const QByteArray box = FileTransferWire::seal(plaintext, VideoPlaybackLAN::replyContext(request.nonce), m_key);
        QByteArray frame(4, Qt::Uninitialized);
        qToBigEndian<quint32>(quint32(box.size()), frame.data());
        return frame + box;
    }

    QByteArray m_source;
    QByteArray m_key;
    QList<ScriptedPeerStep> m_script;
    qsizetype m_next = 0;
    QTcpServer m_listener;
    QTcpSocket *m_socket = nullptr;
    QList<VideoPlaybackLAN::Request> m_requests;
    bool m_gone = false;
};

/// What one read ahead handed over, and how it ended.
struct PipelineOutcome {
    QList<QByteArray> ranges;
    QString failure;
};

/// Reads [0, end) ahead over `connection`; `onRange` is called after each range is kept.
PipelineOutcome readAheadOver(VideoPlaybackConnection &connection, qint64 end,
                           const std::function<void(int ranges)> &onRange = {})
{
    PipelineOutcome outcome;
    // The failure is caught inside the task: waitFor ends only with a task that returns.
    QCoro::waitFor([&]() -> QCoro::Task<void> {
        try {
            co_await connection.readAhead(0, end, [&](qint64, const QByteArray &bytes) {
                outcome.ranges.append(bytes);
                if (onRange)
                    onRange(int(outcome.ranges.size()));
            });
        } catch (const std::exception &error) {
            outcome.failure = QString::fromUtf8(error.what());
        }
    }());
    return outcome;
}

} // namespace

Q_DECLARE_METATYPE(QList<ScriptedPeerStep>)

namespace {

class VideoPlaybackPipelineTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_playbackKey = Crypto::randomBytes(32);
    QByteArray m_vaultKey = Crypto::randomBytes(32);
    QUuid m_family = QUuid::createUuid();
    QUuid m_device = QUuid::createUuid();
    QUuid m_video = QUuid::createUuid();
    /// Twelve reads and a bit.
    QByteArray m_source;
    VaultMedia m_media;

    VideoPlaybackSource source() const
    {
        return VideoPlaybackSource::make(m_family, m_device, m_video, m_media.id, m_playbackKey);
    }
    /// The first `count` reads of the source, as the reader should hand them over.
    QList<QByteArray> firstReads(int count) const
    {
        QList<QByteArray> reads;
        for (int read = 0; read < count; ++read)
            reads.append(m_source.mid(read * VideoPlaybackLAN::largestRead, VideoPlaybackLAN::largestRead));
        return reads;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString plain = m_dir.filePath(QStringLiteral("plain"));
        m_source = writeRandomFile(plain, 12 * VideoPlaybackLAN::largestRead + 1000);
        m_media = VaultMedia::store(plain, m_dir.path(), m_vaultKey);
        QFile::remove(plain);
    }

    void scriptedReplies_data()
    {
        using Step = ScriptedPeerStep;
        QTest::addColumn<QList<ScriptedPeerStep>>("script");
        QTest::addColumn<int>("ranges");
        QTest::addColumn<QString>("failure");
        QTest::newRow("in order") << QList<Step>{{Step::Reply, 0}, {Step::Reply, 1}, {Step::Reply, 2}, {Step::Reply, 3}}
                                  << 4 << QString();
        QTest::newRow("the first two swapped") << QList<Step>{{Step::Reply, 1}, {Step::Reply, 0}} << 0 << pipelineNotAuthentic;
        QTest::newRow("the third before the second")
            << QList<Step>{{Step::Reply, 0}, {Step::Reply, 2}, {Step::Reply, 1}} << 1 << pipelineNotAuthentic;
        QTest::newRow("the first reply twice") << QList<Step>{{Step::Reply, 0}, {Step::Reply, 0}} << 1 << pipelineNotAuthentic;
        QTest::newRow("two replies mixed")
            << QList<Step>{{Step::Reply, 0}, {Step::Interleaved, 1, 2}} << 1 << pipelineNotAuthentic;
        QTest::newRow("stops after three replies")
            << QList<Step>{{Step::Reply, 0}, {Step::Reply, 1}, {Step::Reply, 2}, {Step::Close, 3}} << 3 << pipelineUnreachable;
        QTest::newRow("stops inside the fourth reply")
            << QList<Step>{{Step::Reply, 0}, {Step::Reply, 1}, {Step::Reply, 2}, {Step::HalfReply, 3}, {Step::Close, 3}}
            << 3 << pipelineUnreachable;
    }

    void scriptedReplies()
    {
        QFETCH(QList<ScriptedPeerStep>, script);
        QFETCH(int, ranges);
        QFETCH(QString, failure);
        ScriptedPeer peer(m_source, m_playbackKey, script);
        VideoPlaybackConnection connection(source(), QHostAddress::LocalHost, peer.port());
        // Four reads are asked for: a failure must not pass for the end of the range.
        const PipelineOutcome outcome = readAheadOver(connection, 4 * VideoPlaybackLAN::largestRead);
        QCOMPARE(outcome.failure, failure);
        // The ranges handed over are the right bytes, in order, and none after the failure.
        QCOMPARE(outcome.ranges, firstReads(ranges));
        if (!failure.isEmpty())
            QTRY_VERIFY(peer.readerGone());
    }

    void severalRequestsWaitForTheFirstReply()
    {
        ScriptedPeer silent(m_source, m_playbackKey, {});
        VideoPlaybackConnection connection(source(), QHostAddress::LocalHost, silent.port());
        // Cancelled once the whole window was asked for, before any reply came (or after five
        // seconds, when it never is).
        QElapsedTimer waited;
        waited.start();
        qint64 cancelledAt = -1;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (cancelledAt < 0 && (silent.requestCount() >= VideoPlaybackConnection::readWindow || waited.elapsed() > 5000)) {
                cancelledAt = waited.elapsed();
                connection.cancel();
            }
        });
        watch.start(std::chrono::milliseconds(10));
        const PipelineOutcome outcome = readAheadOver(connection, m_source.size());
        QCOMPARE(silent.requestCount(), qsizetype(VideoPlaybackConnection::readWindow));
        QCOMPARE(outcome.failure, pipelineUnreachable);
        QVERIFY(outcome.ranges.isEmpty());
        // The cancel ends the wait at once, not at the reply's time limit.
        QVERIFY2(waited.elapsed() - cancelledAt < 2000, qPrintable(QString::number(waited.elapsed() - cancelledAt)));
        QTRY_VERIFY(silent.readerGone());
    }

    void cancelWhileRepliesAreOnTheirWay_data()
    {
        QTest::addColumn<int>("cancelAfter");
        QTest::newRow("the first range") << 1;
        QTest::newRow("the fifth range") << 5;
    }

    void cancelWhileRepliesAreOnTheirWay()
    {
        QFETCH(int, cancelAfter);
        VideoPlaybackServer server;
        server.setAnnouncer(nullptr);
        const VideoPlaybackFile file{m_media, m_dir.path(), m_vaultKey};
        server.listen(m_family, m_device, m_playbackKey, [file](const QUuid &, const QUuid &) { return std::optional(file); });
        VideoPlaybackConnection connection(source(), QHostAddress::LocalHost, server.port());
        const PipelineOutcome outcome = readAheadOver(connection, m_source.size(), [&](int ranges) {
            if (ranges == cancelAfter)
                connection.cancel();
        });
        // Replies already received or being opened are not handed over after the cancel.
        QCOMPARE(outcome.failure, pipelineUnreachable);
        QCOMPARE(outcome.ranges, firstReads(cancelAfter));
        QTRY_COMPARE(server.connectionCount(), qsizetype(0));
    }

    void cancelWhileAReplyIsHalfReceived()
    {
        // The second reply stops halfway; the reader has taken what came of it and waits.
        using Step = ScriptedPeerStep;
        ScriptedPeer peer(m_source, m_playbackKey, {{Step::Reply, 0}, {Step::HalfReply, 1}});
        VideoPlaybackConnection connection(source(), QHostAddress::LocalHost, peer.port());
        QElapsedTimer waited;
        qint64 cancelledAt = -1;
        waited.start();
        const PipelineOutcome outcome = readAheadOver(connection, m_source.size(), [&](int ranges) {
            if (ranges == 1)
                QTimer::singleShot(std::chrono::milliseconds(100), this, [&] {
                    cancelledAt = waited.elapsed();
                    connection.cancel();
                });
        });
        QCOMPARE(outcome.failure, pipelineUnreachable);
        QCOMPARE(outcome.ranges, firstReads(1));
        QVERIFY(cancelledAt >= 0);
        QVERIFY2(waited.elapsed() - cancelledAt < 2000, qPrintable(QString::number(waited.elapsed() - cancelledAt)));
        QTRY_VERIFY(peer.readerGone());
    }

    void rangesKeptByTheCallerStayWhole()
    {
        VideoPlaybackServer server;
        server.setAnnouncer(nullptr);
        const VideoPlaybackFile file{m_media, m_dir.path(), m_vaultKey};
        server.listen(m_family, m_device, m_playbackKey, [file](const QUuid &, const QUuid &) { return std::optional(file); });
        VideoPlaybackConnection connection(source(), QHostAddress::LocalHost, server.port());
        // Each range is kept as it was handed over (no copy), while later replies arrive on the
        // same connection; the second read ahead reuses what the first one received into.
        const PipelineOutcome first = readAheadOver(connection, m_source.size());
        QCOMPARE(first.failure, QString());
        const PipelineOutcome second = readAheadOver(connection, 3 * VideoPlaybackLAN::largestRead);
        QCOMPARE(second.failure, QString());
        QCOMPARE(first.ranges.join(), m_source);
        QCOMPARE(second.ranges, firstReads(3));
    }
};

} // namespace

KIVORA_REGISTER_TEST(VideoPlaybackPipelineTest)
#include "VideoPlaybackPipelineTest.moc"
