#include "KivoraCore/Video/VideoPlaybackConnection.h"

#include "KivoraCore/Files/FileTransferWire.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Video/VideoPlaybackLAN.h"
#include "KivoraPlatform/Network/LocalServiceDiscovery.h"

#include <QPointer>

#include <deque>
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

QCoro::Task<void> VideoPlaybackConnection::connected(QDeadlineTimer deadline)
{
    QCoro::Task<void> connecting = playbackConnected(QPointer<QTcpSocket>(m_socket.get()), deadline);
    co_await connecting;
}

VideoPlaybackLAN::Request VideoPlaybackConnection::ask(qint64 offset, qint64 count)
{
    using namespace VideoPlaybackLAN;
    const Request request{m_source.family, m_source.device, m_source.video, m_source.version, offset, count,
                          QUuid::createUuid()};
    send(FileTransferWire::seal(Json::serialize(request.toJson()), requestContext(), m_source.key), *m_socket);
    return request;
}

QCoro::Task<std::pair<qint64, QByteArray>> VideoPlaybackConnection::answer(VideoPlaybackLAN::Request request,
                                                                           QDeadlineTimer deadline)
{
    using namespace VideoPlaybackLAN;
    const QByteArray key = m_source.key;
    QCoro::Task<QByteArray> receiving = receiveFrame(QPointer<QTcpSocket>(m_socket.get()), largestReplyFrame, deadline);
    QByteArray reply = co_await receiving;
    FileTransferWire::openInPlace(reply, replyContext(request.nonce), key);
    if (reply.size() < 8)
        throw PairingFailure(QStringLiteral("这台电脑上的视频已变化或暂不可播放。"));
    const qint64 size = qFromBigEndian<qint64>(reply.constData());
    const qint64 offset = request.offset;
    if (size < 1 || offset < 0 || size < offset || reply.size() - 8 != qMin(size - offset, request.count))
        throw PairingFailure(QStringLiteral("视频响应与请求不符。"));
    // Cutting the front moves the array's start; the bytes stay where they are.
    reply.remove(0, 8);
    co_return std::pair{size, std::move(reply)};
}

QCoro::Task<std::pair<qint64, QByteArray>> VideoPlaybackConnection::read(qint64 offset, qint64 count)
{
    const QDeadlineTimer deadline(count == 0 ? std::chrono::seconds(4) : std::chrono::seconds(10));
    QCoro::Task<void> connecting = connected(deadline);
    co_await connecting;
    QCoro::Task<std::pair<qint64, QByteArray>> answering = answer(ask(offset, count), deadline);
    co_return co_await answering;
}

QCoro::Task<void> VideoPlaybackConnection::readAhead(qint64 offset, qint64 end,
                                                     std::function<void(qint64 size, const QByteArray &bytes)> onRange)
{
    std::deque<VideoPlaybackLAN::Request> onTheirWay;
    try {
        QCoro::Task<void> connecting = connected(QDeadlineTimer(std::chrono::seconds(10)));
        co_await connecting;
        for (qint64 next = offset; next < end || !onTheirWay.empty();) {
            for (; next < end && onTheirWay.size() < size_t(readWindow); next += VideoPlaybackLAN::largestRead)
                onTheirWay.push_back(ask(next, std::min(end - next, VideoPlaybackLAN::largestRead)));
            QCoro::Task<std::pair<qint64, QByteArray>> answering =
                answer(onTheirWay.front(), QDeadlineTimer(std::chrono::seconds(10)));
            const auto [size, bytes] = co_await answering;
            onTheirWay.pop_front();
            onRange(size, bytes);
        }
    } catch (...) {
        // Replies still on their way would be taken for the answers to later reads.
        m_socket->abort();
        throw;
    }
}

} // namespace kivora
