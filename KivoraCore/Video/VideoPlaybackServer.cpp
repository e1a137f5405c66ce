#include "KivoraCore/Video/VideoPlaybackServer.h"

#include "KivoraCore/Files/FileTransferWire.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Video/VideoPlaybackLAN.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Network/LocalNetworkInterfaces.h"
#include "KivoraPlatform/Network/LocalServiceDiscovery.h"

#include <QCoroFuture>
#include <QLoggingCategory>
#include <QtConcurrent>
#include <QtEndian>

#include <deque>

// g++ 12 gives a coroutine's frame the linkage of its function (GCC bug 101118), and in a
// unity batch this file is not the main file: it warns of the frame's lambdas, awaiters and
// Qt's logging holders as if they were members of a class in a header. Only for this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"

namespace kivora {

Q_LOGGING_CATEGORY(lcPlaybackServer, "com.veltrin.kivora.VideoPlayback")

/// A reply being read and sealed on the thread pool, and the deadline of its request.
struct PendingPlaybackReply {
    QFuture<QByteArray> frame;
    QDeadlineTimer deadline;
};

namespace {

constexpr qsizetype playbackConnectionLimit = 16;
constexpr std::chrono::seconds playbackCycleLimit(15);
/// Replies read and sealed at once for one connection. The reading side keeps more requests
/// on their way (replies on the wire count for it too), so the next ones wait here already.
constexpr size_t playbackRepliesAtOnce = 4;
/// Where a reply's plaintext starts in its frame: after the length and the box's nonce.
constexpr qsizetype replyStart = 4 + Crypto::gcmNonceLength;

/// A reply frame with room for `plaintextLength` bytes at `replyStart`, and its length prefix.
QByteArray replyFrameOf(qint64 plaintextLength)
{
    QByteArray frame(replyStart + plaintextLength + FileTransferWire::sealOverhead - Crypto::gcmNonceLength,
                     Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(frame.size() - 4), frame.data());
    return frame;
}

/// Whether a whole request frame waits in the socket's buffer, to be read without waiting.
bool requestFrameWaiting(QTcpSocket &socket)
{
    char prefix[4];
    if (socket.peek(prefix, sizeof prefix) != qint64(sizeof prefix))
        return false;
    return socket.bytesAvailable() >= qint64(sizeof prefix) + qint64(qFromBigEndian<quint32>(prefix));
}

/// The whole frame of the reply to `request` from `file`, length prefix included: the data
/// reply (the media size, 8 bytes big-endian, then the range), or the empty reply when the
/// copy is another version or the range cannot be read. The range is read and sealed in one
/// buffer, which goes to the socket as it is.
QByteArray playbackReplyFrame(const std::optional<VideoPlaybackFile> &file, const VideoPlaybackLAN::Request &request,
                              const QByteArray &key)
{
    QByteArray frame;
    if (file && file->media.id == request.version) {
        try {
            frame = replyFrameOf(8 + file->rangeLength(request.offset, request.count));
            qToBigEndian<qint64>(file->media.size, frame.data() + replyStart);
            file->readInto(request.offset, request.count, frame.data() + replyStart + 8);
        } catch (const std::exception &error) {
            qCInfo(lcPlaybackServer) << "Video range not served:" << error.what();
            frame = replyFrameOf(0);
        }
    } else {
        frame = replyFrameOf(0);
    }
    FileTransferWire::sealInPlace(frame, 4, VideoPlaybackLAN::replyContext(request.nonce), key);
    return frame;
}

} // namespace

VideoPlaybackServer::VideoPlaybackServer(QObject *parent)
    : QObject(parent)
    , m_peerFilter([](const QHostAddress &peer) { return LocalNetwork::isLocalPeer(peer); })
    , m_announcer([](const QString &name, const QString &type, quint16 port) {
        return std::make_unique<ServiceAdvertisement>(name, type, port);
    })
{
}

VideoPlaybackServer::~VideoPlaybackServer()
{
    stop();
}

void VideoPlaybackServer::listen(const QUuid &family, const QUuid &device, const QByteArray &key, Resolver resolver)
{
    stop();
    if (key.size() != 32)
        throw PairingFailure(QStringLiteral("播放凭据无效。"));
    auto *listener = new QTcpServer(this);
    listener->setMaxPendingConnections(playbackConnectionLimit);
    if (!listener->listen(QHostAddress::Any, 0)) {
        const QString reason = listener->errorString();
        delete listener;
        throw PairingFailure(QStringLiteral("无法启动局域网视频服务：") + reason + u'。');
    }
    m_listener = listener;
    m_family = family;
    m_device = device;
    m_key = key;
    m_resolver = std::move(resolver);
    const QPointer<QTcpServer> guarded(listener);
    if (m_announcer) {
        try {
            m_advertisement = m_announcer(uuidText(device),
                                          QString::fromLatin1(VideoPlaybackLAN::serviceType), listener->serverPort());
        } catch (const std::exception &error) {
            qCWarning(lcPlaybackServer) << "Video read service not announced:" << error.what();
        }
    }
    connect(listener, &QTcpServer::pendingConnectionAvailable, this, [this, guarded] { accept(guarded); });
    connect(listener, &QTcpServer::acceptError, this, [this, guarded] {
        if (guarded == m_listener)
            stop();
    });
}

void VideoPlaybackServer::stop()
{
    m_advertisement.reset();
    if (m_listener) {
        m_listener->close();
        m_listener->deleteLater();
        m_listener = nullptr;
    }
    const auto connections = m_connections;
    m_connections.clear();
    for (const QPointer<QTcpSocket> &socket : connections) {
        if (socket) {
            socket->abort();
            socket->deleteLater();
        }
    }
}

quint16 VideoPlaybackServer::port() const
{
    return m_listener ? m_listener->serverPort() : 0;
}

void VideoPlaybackServer::accept(QPointer<QTcpServer> listener)
{
    while (listener && listener->hasPendingConnections()) {
        QTcpSocket *socket = listener->nextPendingConnection();
        if (listener != m_listener || m_connections.size() >= playbackConnectionLimit
            || !m_peerFilter(socket->peerAddress())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_connections.insert(socket, socket);
        connect(socket, &QAbstractSocket::disconnected, this, [this, socket] { drop(socket); });
        serve(this, listener, socket);
    }
}

void VideoPlaybackServer::drop(QTcpSocket *socket)
{
    if (!m_connections.remove(socket))
        return;
    socket->abort();
    socket->deleteLater();
}

// Runs for the connection's whole life; started by accept() and not awaited. Replies go out
// in the order of their requests; requests already waiting are started at once, up to the
// reading side's window, so that several ranges are read and sealed side by side.
QCoro::Task<void> VideoPlaybackServer::serve(QPointer<VideoPlaybackServer> server, QPointer<QTcpServer> listener,
                                             QPointer<QTcpSocket> socket)
{
    using namespace VideoPlaybackLAN;
    std::deque<PendingPlaybackReply> replies;
    try {
        while (server && socket && listener && listener == server->m_listener) {
            if (replies.empty() || (replies.size() < playbackRepliesAtOnce && requestFrameWaiting(*socket))) {
                const QDeadlineTimer deadline(playbackCycleLimit);
                QCoro::Task<QByteArray> receiving =
                    receiveFrame(QPointer<QAbstractSocket>(socket.data()), largestRequestFrame, deadline);
                const QByteArray box = co_await receiving;
                if (!server || listener != server->m_listener)
                    break;
                const QByteArray key = server->m_key;
                const Request request =
                    Request::fromJson(Json::parse(FileTransferWire::open(box, requestContext(), key)));
                if (request.family != server->m_family || request.device != server->m_device)
                    break;
                const std::optional<VideoPlaybackFile> file = server->m_resolver(request.video, request.version);
                replies.push_back(
                    {QtConcurrent::run([file, request, key] { return playbackReplyFrame(file, request, key); }), deadline});
                continue;
            }
            QFuture<QByteArray> reading = replies.front().frame;
            const QDeadlineTimer deadline = replies.front().deadline;
            replies.pop_front();
            const QByteArray frame = co_await reading;
            if (!server || !socket || socket->state() != QAbstractSocket::ConnectedState
                || listener != server->m_listener || deadline.hasExpired())
                break;
            socket->write(frame);
        }
    } catch (const std::exception &error) {
        qCInfo(lcPlaybackServer) << "Video read connection closed:" << error.what();
    }
    if (server && socket)
        server->drop(socket);
}

} // namespace kivora

#pragma GCC diagnostic pop
