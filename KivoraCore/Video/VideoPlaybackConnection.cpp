#include "KivoraCore/Video/VideoPlaybackConnection.h"

#include "KivoraCore/Files/FileTransferWire.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Video/VideoPlaybackLAN.h"
#include "KivoraPlatform/Network/LocalServiceDiscovery.h"

#include <QCoroFuture>
#include <QPointer>

#include <algorithm>
#include <deque>
#include <exception>
#include <optional>
#include <QtEndian>

namespace kivora {

namespace {

/// Waits until the socket is connected; fails as `receive` does when it is not in time.
QCoro::Task<void> playbackConnected(QPointer<QAbstractSocket> socket, QDeadlineTimer deadline)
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

/// A TCP socket without a read buffer of its own (unlike QTcpSocket): each read takes the
/// bytes from the system's socket into the caller's memory, and each write goes to the system
/// at once.
std::unique_ptr<QAbstractSocket> playbackSocket()
{
    return std::make_unique<QAbstractSocket>(QAbstractSocket::TcpSocket, nullptr);
}

/// How long a read waits for its reply, from when it starts waiting.
QDeadlineTimer replyDeadline()
{
    return QDeadlineTimer(std::chrono::seconds(10));
}

} // namespace

VideoPlaybackConnection::VideoPlaybackConnection(VideoPlaybackSource source, const QHostAddress &address, quint16 port)
    : m_source(std::move(source))
    , m_socket(playbackSocket())
{
    m_socket->connectToHost(address, port);
}

VideoPlaybackConnection::VideoPlaybackConnection(VideoPlaybackSource source, const QDBusConnection &bus)
    : m_source(std::move(source))
    , m_socket(playbackSocket())
{
    const VideoPlaybackSource::Endpoint &endpoint = m_source.endpoint;
    if (const std::optional<ResolvedService> found = resolveLocalService(endpoint.name, endpoint.type, endpoint.domain, 4000, bus))
        m_socket->connectToHost(found->address, found->port);
}

VideoPlaybackConnection::~VideoPlaybackConnection() = default;

void VideoPlaybackConnection::cancel()
{
    m_cancelled = true;
    m_socket->abort();
}

QCoro::Task<void> VideoPlaybackConnection::connected(QDeadlineTimer deadline)
{
    QCoro::Task<void> connecting = playbackConnected(QPointer<QAbstractSocket>(m_socket.get()), deadline);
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
    QCoro::Task<std::optional<QByteArray>> receiving =
        receiveFrameUnless(QPointer<QAbstractSocket>(m_socket.get()), m_receiver, deadline);
    QByteArray reply = *co_await receiving;
    FileTransferWire::openInPlace(reply, replyContext(request.nonce), key);
    co_return checkedReply(std::move(reply), request);
}

QCoro::Task<std::pair<qint64, QByteArray>> VideoPlaybackConnection::read(qint64 offset, qint64 count)
{
    const QDeadlineTimer deadline(count == 0 ? std::chrono::seconds(4) : std::chrono::seconds(10));
    QCoro::Task<void> connecting = connected(deadline);
    co_await connecting;
    QCoro::Task<std::pair<qint64, QByteArray>> answering = answer(ask(offset, count), deadline);
    co_return co_await answering;
}

void VideoPlaybackConnection::stopIfCancelled() const
{
    if (m_cancelled)
        throw PairingFailure(VideoPlaybackLAN::unreachableSentence());
}

QCoro::Task<void> VideoPlaybackConnection::handOverOldest(std::deque<OpenedReply> &opening, const RangeHandler &onRange)
{
    OpenedReply oldest = opening.front();
    const auto [size, bytes] = co_await oldest;
    stopIfCancelled();
    opening.pop_front();
    onRange(size, bytes);
}

QCoro::Task<void> VideoPlaybackConnection::readAhead(qint64 offset, qint64 end, RangeHandler onRange)
{
    using namespace VideoPlaybackLAN;
    if (!m_opener)
        m_opener = std::make_unique<VideoReplyOpener>(m_source.key);
    // Requests whose reply has not arrived, and replies being opened beside the socket: the
    // reply that arrived last is opened while the next one is received; one more waits at most.
    std::deque<Request> onTheirWay;
    std::deque<OpenedReply> opening;
    try {
        QCoro::Task<void> connecting = connected(replyDeadline());
        co_await connecting;
        QDeadlineTimer deadline = replyDeadline();
        for (qint64 next = offset; next < end || !onTheirWay.empty() || !opening.empty();) {
            stopIfCancelled();
            for (; next < end && onTheirWay.size() < size_t(readWindow); next += largestRead)
                onTheirWay.push_back(ask(next, std::min(end - next, largestRead)));
            // The oldest reply goes on once it is open, or when nothing else may go on meanwhile.
            if (!opening.empty() && (opening.front().isFinished() || onTheirWay.empty() || opening.size() >= 2)) {
                QCoro::Task<void> handingOver = handOverOldest(opening, onRange);
                co_await handingOver;
                deadline = replyDeadline();
                continue;
            }
            std::optional<QFuture<void>> besides;
            if (!opening.empty())
                besides = QFuture<void>(opening.front());
            std::optional<QByteArray> box;
            std::exception_ptr failure;
            try {
                QCoro::Task<std::optional<QByteArray>> receiving =
                    receiveFrameUnless(QPointer<QAbstractSocket>(m_socket.get()), m_receiver, deadline, besides);
                box = co_await receiving;
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                // The replies that arrived whole before the connection failed still go on.
                while (!opening.empty()) {
                    QCoro::Task<void> handingOver = handOverOldest(opening, onRange);
                    co_await handingOver;
                }
                std::rethrow_exception(failure);
            }
            if (!box)
                continue;
            opening.push_back(m_opener->open(*box, onTheirWay.front()));
            onTheirWay.pop_front();
            m_receiver.keep(std::move(*box));
            deadline = replyDeadline();
        }
    } catch (...) {
        // Replies still on their way would be taken for the answers to later reads.
        m_socket->abort();
        throw;
    }
}

} // namespace kivora
