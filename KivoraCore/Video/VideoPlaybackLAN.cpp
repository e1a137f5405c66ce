#include "KivoraCore/Video/VideoPlaybackLAN.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraPlatform/Network/NetworkErrorText.h"

#include <QCoroTimer>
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

QCoro::Task<void> socketNews(QTcpSocket *socket, QDeadlineTimer deadline)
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

QCoro::Task<QByteArray> receive(QPointer<QTcpSocket> socket, qint64 count, QDeadlineTimer deadline)
{
    while (socket && socket->bytesAvailable() < count) {
        if (deadline.hasExpired()) {
            socket->abort();
            throw PairingFailure(socketFailure(QAbstractSocket::SocketTimeoutError));
        }
        if (socket->state() != QAbstractSocket::ConnectedState)
            throw PairingFailure(socket->error() == QAbstractSocket::UnknownSocketError ? unreachableMac
                                                                                       : socketFailure(socket->error()));
        QCoro::Task<void> news = socketNews(socket, deadline);
        co_await news;
    }
    if (!socket)
        throw PairingFailure(unreachableMac);
    co_return socket->read(count);
}

QCoro::Task<QByteArray> receiveFrame(QPointer<QTcpSocket> socket, qint64 limit, QDeadlineTimer deadline)
{
    QCoro::Task<QByteArray> receivingLength = receive(socket, 4, deadline);
    const QByteArray prefix = co_await receivingLength;
    const quint32 length = qFromBigEndian<quint32>(prefix.constData());
    if (length < smallestFrame || length > limit)
        throw PairingFailure(QStringLiteral("视频响应长度无效。"));
    QCoro::Task<QByteArray> receivingBox = receive(socket, qint64(length), deadline);
    co_return co_await receivingBox;
}

void send(const QByteArray &box, QTcpSocket &socket)
{
    char prefix[4];
    qToBigEndian<quint32>(quint32(box.size()), prefix);
    socket.write(QByteArray(prefix, 4) + box);
}

} // namespace kivora::VideoPlaybackLAN

#pragma GCC diagnostic pop
