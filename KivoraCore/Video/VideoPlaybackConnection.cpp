#include "KivoraCore/Video/VideoPlaybackConnection.h"

#include "KivoraCore/Files/FileTransferWire.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Video/VideoPlaybackLAN.h"
#include "KivoraPlatform/Network/LocalServiceDiscovery.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent>

#include <deque>
#include <exception>
#include <tuple>
#include <QtEndian>

// g++ 12 gives a coroutine's frame the linkage of its function (GCC bug 101118), and in a
// unity batch this file is not the main file: it warns of the frame's lambdas and awaiters
// as if they were members of a class in a header. Only for this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"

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
    co_return openedReply(std::move(reply), request, key);
}

std::pair<qint64, QByteArray> VideoPlaybackConnection::openedReply(QByteArray reply,
                                                                   const VideoPlaybackLAN::Request &request,
                                                                   const QByteArray &key)
{
    FileTransferWire::openInPlace(reply, VideoPlaybackLAN::replyContext(request.nonce), key);
    if (reply.size() < 8)
        throw PairingFailure(QStringLiteral("这台电脑上的视频已变化或暂不可播放。"));
    const qint64 size = qFromBigEndian<qint64>(reply.constData());
    const qint64 offset = request.offset;
    if (size < 1 || offset < 0 || size < offset || reply.size() - 8 != qMin(size - offset, request.count))
        throw PairingFailure(QStringLiteral("视频响应与请求不符。"));
    // Cutting the front moves the array's start; the bytes stay where they are.
    reply.remove(0, 8);
    return {size, std::move(reply)};
}

bool VideoPlaybackConnection::replyWaiting() const
{
    char prefix[4];
    if (m_socket->peek(prefix, sizeof prefix) != qint64(sizeof prefix))
        return false;
    return m_socket->bytesAvailable() >= qint64(sizeof prefix) + qint64(qFromBigEndian<quint32>(prefix));
}

QCoro::Task<std::pair<qint64, QByteArray>> VideoPlaybackConnection::read(qint64 offset, qint64 count)
{
    const QDeadlineTimer deadline(count == 0 ? std::chrono::seconds(4) : std::chrono::seconds(10));
    QCoro::Task<void> connecting = connected(deadline);
    co_await connecting;
    QCoro::Task<std::pair<qint64, QByteArray>> answering = answer(ask(offset, count), deadline);
    co_return co_await answering;
}

namespace {

/// A reply opened on the thread pool: its media size and range, or why it failed.
struct OpenedPlaybackReply {
    qint64 size = 0;
    QByteArray bytes;
    std::exception_ptr failure;
};

} // namespace

QCoro::Task<void> VideoPlaybackConnection::readAhead(qint64 offset, qint64 end,
                                                     std::function<void(qint64 size, const QByteArray &bytes)> onRange)
{
    using namespace VideoPlaybackLAN;
    // Asked for, their replies not yet taken from the socket.
    std::deque<Request> onTheirWay;
    // Replies taken, in order, being opened on the pool while the next ones arrive.
    std::deque<QFuture<OpenedPlaybackReply>> opening;
    const QByteArray key = m_source.key;
    try {
        QCoro::Task<void> connecting = connected(QDeadlineTimer(std::chrono::seconds(10)));
        co_await connecting;
        for (qint64 next = offset; next < end || !onTheirWay.empty() || !opening.empty();) {
            for (; next < end && onTheirWay.size() < size_t(readWindow); next += largestRead)
                onTheirWay.push_back(ask(next, std::min(end - next, largestRead)));
            if (!onTheirWay.empty() && (opening.empty() || (opening.size() < size_t(readWindow) && replyWaiting()))) {
                QCoro::Task<QByteArray> receiving = receiveFrame(QPointer<QTcpSocket>(m_socket.get()), largestReplyFrame,
                                                                 QDeadlineTimer(std::chrono::seconds(10)));
                QByteArray reply = co_await receiving;
                opening.push_back(QtConcurrent::run([reply = std::move(reply), request = onTheirWay.front(), key]() mutable {
                    OpenedPlaybackReply opened;
                    try {
                        std::tie(opened.size, opened.bytes) = openedReply(std::move(reply), request, key);
                    } catch (...) {
                        opened.failure = std::current_exception();
                    }
                    return opened;
                }));
                onTheirWay.pop_front();
                continue;
            }
            QFuture<OpenedPlaybackReply> front = opening.front();
            opening.pop_front();
            const OpenedPlaybackReply opened = co_await front;
            if (opened.failure)
                std::rethrow_exception(opened.failure);
            onRange(opened.size, opened.bytes);
        }
    } catch (...) {
        // Replies still on their way would be taken for the answers to later reads.
        m_socket->abort();
        for (QFuture<OpenedPlaybackReply> &pending : opening)
            pending.waitForFinished();
        throw;
    }
}

} // namespace kivora

#pragma GCC diagnostic pop
