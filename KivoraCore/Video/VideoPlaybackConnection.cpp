#include "KivoraCore/Video/VideoPlaybackConnection.h"

#include "KivoraCore/Files/FileTransferWire.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Video/VideoPlaybackLAN.h"
#include "KivoraPlatform/Network/LocalServiceDiscovery.h"

#include <QPointer>
#include <QtEndian>

namespace kivora {

namespace {

/// Waits until the socket is connected; fails as `receive` does when it is not in time.
QCoro::Task<void> playbackConnected(QPointer<QTcpSocket> socket, QDeadlineTimer deadline)
{
    while (socket && socket->state() != QAbstractSocket::ConnectedState) {
        if (socket->state() == QAbstractSocket::UnconnectedState || deadline.hasExpired()) {
            QCoro::Task<QByteArray> failing = VideoPlaybackLAN::receive(socket, 1, deadline);
            co_await failing;
            co_return;
        }
        QCoro::Task<void> news = VideoPlaybackLAN::socketNews(socket, deadline);
        co_await news;
    }
}

} // namespace

VideoPlaybackConnection::VideoPlaybackConnection(VideoPlaybackSource source, const QHostAddress &address, quint16 port)
    : m_source(std::move(source))
    , m_socket(std::make_unique<QTcpSocket>())
{
    m_socket->connectToHost(address, port);
}

VideoPlaybackConnection::VideoPlaybackConnection(VideoPlaybackSource source, const QDBusConnection &bus)
    : m_source(std::move(source))
    , m_socket(std::make_unique<QTcpSocket>())
{
    const VideoPlaybackSource::Endpoint &endpoint = m_source.endpoint;
    if (const std::optional<ResolvedService> found = resolveLocalService(endpoint.name, endpoint.type, endpoint.domain, 4000, bus))
        m_socket->connectToHost(found->address, found->port);
}

VideoPlaybackConnection::~VideoPlaybackConnection() = default;

void VideoPlaybackConnection::cancel()
{
    m_socket->abort();
}

QCoro::Task<std::pair<qint64, QByteArray>> VideoPlaybackConnection::read(qint64 offset, qint64 count)
{
    using namespace VideoPlaybackLAN;
    const QPointer<QTcpSocket> socket(m_socket.get());
    const QDeadlineTimer deadline(count == 0 ? std::chrono::seconds(4) : std::chrono::seconds(10));
    const Request request{m_source.family, m_source.device, m_source.video, m_source.version, offset, count,
                          QUuid::createUuid()};
    const QByteArray key = m_source.key;
    QCoro::Task<void> connecting = playbackConnected(socket, deadline);
    co_await connecting;
    send(FileTransferWire::seal(Json::serialize(request.toJson()), requestContext(), key), *socket);
    QCoro::Task<QByteArray> receiving = receiveFrame(socket, largestReplyFrame, deadline);
    const QByteArray box = co_await receiving;
    const QByteArray reply = FileTransferWire::open(box, replyContext(request.nonce), key);
    if (reply.size() < 8)
        throw PairingFailure(QStringLiteral("这台电脑上的视频已变化或暂不可播放。"));
    const qint64 size = qFromBigEndian<qint64>(reply.constData());
    if (size < 1 || offset < 0 || size < offset || reply.size() - 8 != qMin(size - offset, count))
        throw PairingFailure(QStringLiteral("视频响应与请求不符。"));
    co_return std::pair{size, reply.mid(8)};
}

} // namespace kivora
