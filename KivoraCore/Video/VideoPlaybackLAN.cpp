#include "KivoraCore/Video/VideoPlaybackLAN.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraPlatform/Network/NetworkErrorText.h"

#include <QCoroTimer>
#include <QFutureWatcher>
#include <QTimer>
#include <QtEndian>

// g++ 12 gives a coroutine's frame the linkage of its function (GCC bug 101118), and in a
// unity batch this file is not the main file: it warns of the frame's lambdas, awaiters and
// Qt's logging holders as if they were members of a class in a header. Only for this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"

namespace kivora::VideoPlaybackLAN {

namespace {

const QString unreachableMac = QStringLiteral(
    "无法连接已缓存视频的电脑。请确认 Kivora 正在运行、两台设备在同一局域网，并已允许本地网络访问。");

} // namespace

QString unreachableSentence()
{
    return unreachableMac;
}

QCoro::Task<void> socketNews(QAbstractSocket *socket, QDeadlineTimer deadline, std::optional<QFuture<void>> besides)
{
    // On the heap and deleted later: the awaiting coroutine resumes inside the timer's own
    // event, so the timer must outlive this frame.
    auto *wake = new QTimer;
    wake->setSingleShot(true);
    const auto now = [wake] { wake->start(0); };
    QObject::connect(socket, &QIODevice::readyRead, wake, now);
    QObject::connect(socket, &QAbstractSocket::stateChanged, wake, now);
    QObject::connect(socket, &QAbstractSocket::errorOccurred, wake, now);
    QObject::connect(socket, &QObject::destroyed, wake, now);
    if (besides) {
        // Told on this thread, whichever thread finishes the future.
        auto *watcher = new QFutureWatcher<void>(wake);
        QObject::connect(watcher, &QFutureWatcherBase::finished, wake, now);
        watcher->setFuture(*besides);
    }
    wake->start(std::chrono::milliseconds(qMax<qint64>(deadline.remainingTime(), 0)));
    // Awaited as a timer: awaiting the timeout signal would keep its private-signal
    // argument, which is bound from a null pointer.
    co_await wake;
    wake->deleteLater();
}

namespace {

/// The sentence for a connection that ended with `error`.
QString socketFailure(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::RemoteHostClosedError:
        return unreachableMac;
    case QAbstractSocket::ConnectionRefusedError:
        return NetworkErrorText::sentence(QNetworkReply::ConnectionRefusedError);
    case QAbstractSocket::HostNotFoundError:
        return NetworkErrorText::sentence(QNetworkReply::HostNotFoundError);
    case QAbstractSocket::SocketTimeoutError:
        return NetworkErrorText::sentence(QNetworkReply::TimeoutError);
    default:
        return NetworkErrorText::sentence(QNetworkReply::UnknownNetworkError);
    }
}

} // namespace

Request Request::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QUuid>("family"), json.required<QUuid>("device"),  json.required<QUuid>("video"),
            json.required<QUuid>("version"), json.required<qint64>("offset"), json.required<qint64>("count"),
            json.required<QUuid>("nonce")};
}

QJsonValue Request::toJson() const
{
    return Json::ObjectWriter()
        .set("family", family)
        .set("device", device)
        .set("video", video)
        .set("version", version)
        .set("offset", offset)
        .set("count", count)
        .set("nonce", nonce)
        .object();
}

QString requestContext()
{
    return QStringLiteral("kivora.video.playback.request.v1");
}

QString replyContext(const QUuid &nonce)
{
    return QStringLiteral("kivora.video.playback.reply.v1:") + uuidText(nonce);
}

std::pair<qint64, QByteArray> checkedReply(QByteArray reply, const Request &request)
{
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

namespace {

/// Fails when the wait is over: at the deadline (aborting the connection) or when the
/// connection is no longer open.
void requireOpen(QAbstractSocket &socket, QDeadlineTimer deadline)
{
    if (deadline.hasExpired()) {
        socket.abort();
        throw PairingFailure(socketFailure(QAbstractSocket::SocketTimeoutError));
    }
    if (socket.state() != QAbstractSocket::ConnectedState)
        throw PairingFailure(socket.error() == QAbstractSocket::UnknownSocketError ? unreachableMac
                                                                                   : socketFailure(socket.error()));
}

} // namespace

QCoro::Task<QByteArray> receive(QPointer<QAbstractSocket> socket, qint64 count, QDeadlineTimer deadline)
{
    while (socket && socket->bytesAvailable() < count) {
        requireOpen(*socket, deadline);
        QCoro::Task<void> news = socketNews(socket, deadline);
        co_await news;
    }
    if (!socket)
        throw PairingFailure(unreachableMac);
    co_return socket->read(count);
}

QCoro::Task<std::optional<QByteArray>> receiveFrameUnless(QPointer<QAbstractSocket> socket, VideoFrameReceiver &receiver,
                                                          QDeadlineTimer deadline, std::optional<QFuture<void>> besides)
{
    for (;;) {
        if (!socket)
            throw PairingFailure(unreachableMac);
        // Read before any wait: an unbuffered socket tells of new bytes again only once it
        // was read from.
        if (std::optional<QByteArray> box = receiver.receive(*socket))
            co_return box;
        if (besides && besides->isFinished())
            co_return std::nullopt;
        requireOpen(*socket, deadline);
        QCoro::Task<void> news = socketNews(socket, deadline, besides);
        co_await news;
    }
}

QCoro::Task<QByteArray> receiveFrame(QPointer<QAbstractSocket> socket, qint64 limit, QDeadlineTimer deadline)
{
    VideoFrameReceiver receiver(limit);
    QCoro::Task<std::optional<QByteArray>> receiving = receiveFrameUnless(socket, receiver, deadline);
    co_return *co_await receiving;
}

void send(const QByteArray &box, QAbstractSocket &socket)
{
    char prefix[4];
    qToBigEndian<quint32>(quint32(box.size()), prefix);
    socket.write(QByteArray(prefix, 4) + box);
}

} // namespace kivora::VideoPlaybackLAN

#pragma GCC diagnostic pop
