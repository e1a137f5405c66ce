/*
 * Carries one encrypted request and its encrypted answer over a TCP connection. exchange owns the
 * socket and starts its deadline, then roundTrip connects, sends the sealed request, waits for the
 * reply frame and opens it. On the wire a frame is a four-byte length followed by the box. The
 * coroutines wait through the socket's MigrationSocketEvents and look at the socket again after
 * each wake-up; when the connection is gone, throwConnectionEnd picks the error.
 */
#include "KivoraCore/Migration/MigrationLAN.h"

#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Migration/MigrationSocketEvents.h"
#include "KivoraCore/Migration/PropertyList.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Network/NetworkErrorText.h"

#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <atomic>
#include <memory>

namespace kivora::MigrationLAN {

namespace {

const QByteArray associatedDataPrefix = QByteArrayLiteral("Kivora.migration.v1/");
const char *const deadlinePassedProperty = "kivoraMigrationDeadlinePassed";

std::atomic<qint64> deadlineMilliseconds{45'000};

// GCM authenticates this text without sending it, so both ends have to build the same bytes; a box
// sealed for "request" does not open under a reply's purpose.
QByteArray associatedData(const QString &purpose)
{
    return associatedDataPrefix + purpose.toUtf8();
}

/// The waiter of one socket, made on first use and kept as the socket's child.
MigrationSocketEvents *eventsOf(QTcpSocket *connection)
{
    auto *events = connection->findChild<MigrationSocketEvents *>(QString(), Qt::FindDirectChildrenOnly);
    return events ? events : new MigrationSocketEvents(connection);
}

QNetworkReply::NetworkError networkErrorOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

/// What a connection that can no longer carry the transfer means: cancelled by its
/// deadline, failed in the network, or ended by the peer before the expected bytes.
[[noreturn]] void throwConnectionEnd(QTcpSocket *connection)
{
    // Tested first because abort() by the deadline may leave no socket error behind, which would
    // otherwise be taken for an interruption by the peer.
    if (connection->property(deadlinePassedProperty).toBool())
        throw NetworkFailure(NetworkErrorText::described(QNetworkReply::OperationCanceledError));
    const QAbstractSocket::SocketError error = connection->error();
    // UnknownSocketError is what error() returns when no error has been set, so a connection that
    // closed without one counts as interrupted.
    if (error == QAbstractSocket::RemoteHostClosedError || error == QAbstractSocket::UnknownSocketError)
        throw PairingFailure(interruptedText);
    throw NetworkFailure(NetworkErrorText::described(networkErrorOf(error)));
}

bool canCarry(QTcpSocket *connection)
{
    return connection->state() == QAbstractSocket::ConnectedState;
}

QCoro::Task<> connectTo(QTcpSocket *connection, const QString &host, quint16 port)
{
    MigrationSocketEvents *events = eventsOf(connection);
    connection->connectToHost(host, port);
    while (connection->state() != QAbstractSocket::ConnectedState) {
        if (connection->state() == QAbstractSocket::UnconnectedState)
            throwConnectionEnd(connection);
        co_await events->next();
    }
}

QCoro::Task<QByteArray> roundTrip(const MigrationRequest &request, QTcpSocket *connection, const QString &host,
                                  quint16 port, const QByteArray &key)
{
    co_await connectTo(connection, host, port);
    co_await send(seal(request.encoded(), key, QStringLiteral("request")), connection);
    const QByteArray box = co_await receiveFrame(connection, largestBox);
    // The purpose is tied to this request's nonce, so a reply sealed for another request fails
    // authentication even though the key is the same.
    const QVariantMap reply = PropertyList::decodeDictionary(open(box, key, replyPurpose(request.nonce())));
    // Required even when the peer reports an error; encodeResponse therefore sends empty bytes
    // along with the sentence.
    const QByteArray bytes = PropertyList::requiredData(reply, QStringLiteral("bytes"));
    if (const std::optional<QString> error = PropertyList::optionalText(reply, QStringLiteral("error")))
        throw PairingFailure(*error);
    co_return bytes;
}

} // namespace

QByteArray seal(const QByteArray &plaintext, const QByteArray &key, const QString &purpose)
{
    return Crypto::sealAes128Gcm(plaintext, key, associatedData(purpose));
}

QByteArray open(const QByteArray &box, const QByteArray &key, const QString &purpose)
{
    return Crypto::openAes128Gcm(box, key, associatedData(purpose));
}

QString replyPurpose(const QUuid &nonce)
{
    return uuidText(nonce);
}

QCoro::Task<> send(QByteArray box, QTcpSocket *connection)
{
    if (box.size() > largestBox)
        throw PairingFailure(tooLargeText);
    QByteArray frame(4, Qt::Uninitialized);
    // A box of 300 bytes gets the header 00 00 01 2C and makes a frame of 304 bytes.
    qToBigEndian(quint32(box.size()), frame.data());
    frame.append(box);
    MigrationSocketEvents *events = eventsOf(connection);
    if (!canCarry(connection) || connection->write(frame) != frame.size())
        throwConnectionEnd(connection);
    // write only queues the data. Waiting until the queue is empty keeps a caller that aborts the
    // socket next from discarding unsent bytes; it does not prove that the peer has received them.
    while (connection->bytesToWrite() > 0) {
        co_await events->next();
        if (!canCarry(connection))
            throwConnectionEnd(connection);
    }
}

QCoro::Task<QByteArray> receive(qint64 count, QTcpSocket *connection)
{
    MigrationSocketEvents *events = eventsOf(connection);
    // Buffered bytes are counted before the state is looked at, so data that arrived ahead of the
    // peer's close is still delivered.
    while (connection->bytesAvailable() < count) {
        if (!canCarry(connection))
            throwConnectionEnd(connection);
        co_await events->next();
    }
    co_return connection->read(count);
}

QCoro::Task<QByteArray> receiveFrame(QTcpSocket *connection, qint64 limit)
{
    const QByteArray header = co_await receive(4, connection);
    const qint64 length = qFromBigEndian<quint32>(header.constData());
    if (length < smallestBox || length > limit)
        throw PairingFailure(invalidLengthText);
    co_return co_await receive(length, connection);
}

std::chrono::milliseconds connectionDeadline()
{
    return std::chrono::milliseconds(deadlineMilliseconds.load());
}

void setConnectionDeadlineForTesting(std::chrono::milliseconds deadline)
{
    deadlineMilliseconds.store(deadline.count());
}

QTimer *startConnection(QTcpSocket *connection)
{
    auto *deadline = new QTimer(connection);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, connection, [connection] {
        // Set before abort(), which changes the state and can wake a waiter: throwConnectionEnd
        // has to find the mark already there.
        connection->setProperty(deadlinePassedProperty, true);
        connection->abort();
    });
    deadline->start(connectionDeadline());
    return deadline;
}

// The arguments are taken by value so that the coroutine owns them; roundTrip holds references to
// them across its waits.
QCoro::Task<QByteArray> exchange(MigrationRequest request, QString host, quint16 port, QByteArray key)
{
    if (port == 0)
        throw PairingFailure(invalidPortText);
    // Deleted later rather than now: events of the aborted socket may still be queued.
    std::unique_ptr<QTcpSocket, void (*)(QTcpSocket *)> connection(new QTcpSocket, [](QTcpSocket *socket) {
        socket->abort();
        socket->deleteLater();
    });
    // One timer covers connecting, sending and receiving together, 45 seconds by default. If
    // roundTrip throws, the timer is not stopped here but goes with the socket, its parent.
    QTimer *deadline = startConnection(connection.get());
    const QByteArray bytes = co_await roundTrip(request, connection.get(), host, port, key);
    deadline->stop();
    co_return bytes;
}

QByteArray encodeResponse(const QByteArray &bytes, const std::optional<QString> &error)
{
    QVariantMap reply{{QStringLiteral("bytes"), error ? QByteArray() : bytes}};
    if (error)
        reply.insert(QStringLiteral("error"), *error);
    return PropertyList::encodeBinary(reply);
}

} // namespace kivora::MigrationLAN
