/*
 * Listens for migration clients, answers one sealed request per connection through a
 * caller-supplied handler, and reads file chunks for such answers. A new connection passes the
 * admission checks, enters the shared state and is then served by a detached coroutine that
 * removes and deletes it at the end. Callbacks and coroutines hold the state weakly and compare
 * its listener with the one they started under, so work left over from a stopped or restarted
 * server does not reach the handler. start() begins with stop(), so calling it again replaces the
 * running listener.
 */
#include "KivoraCore/Migration/MigrationServer.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Migration/MigrationLAN.h"
#include "KivoraPlatform/Network/LocalNetworkInterfaces.h"

#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace kivora::MigrationLAN {

Q_LOGGING_CATEGORY(migrationServerLog, "com.veltrin.kivora.Migration")

struct Server::State {
    // Null while stopped. Its identity also tells the current run from earlier ones.
    std::unique_ptr<QTcpServer> listener;
    // The raw pointer serves as the lookup key; the QPointer beside it becomes null if the socket
    // is deleted. The map does not own the sockets.
    QHash<QTcpSocket *, QPointer<QTcpSocket>> connections;
};

namespace {

constexpr qsizetype mostWaitingConnections = 4;

// The single end of a served connection, and the place where its socket is deleted. The state may
// be gone, or stop() may have emptied the map already; removing a missing key does nothing.
void closeServedConnection(const std::weak_ptr<Server::State> &weakState, QTcpSocket *connection, QTimer *deadline)
{
    deadline->stop();
    if (const std::shared_ptr<Server::State> state = weakState.lock())
        state->connections.remove(connection);
    connection->abort();
    connection->deleteLater();
}

// Turns a handler's exception into an error reply, so the client learns the reason. Failures
// before the handler runs, such as a box that does not open, get no reply.
QByteArray replyFor(const Server::RequestHandler &handler, const MigrationRequest &request)
{
    try {
        return encodeResponse(handler(request), std::nullopt);
    } catch (const std::exception &failure) {
        return encodeResponse({}, QString::fromUtf8(failure.what()));
    }
}

/// Reads the connection's one request, asks the handler and writes the reply; every path
/// ends by closing the connection. Not awaited by anyone: it runs until the connection ends.
QCoro::Task<> serveConnection(std::weak_ptr<Server::State> weakState, QTcpServer *listener, QTcpSocket *connection,
                              QByteArray key, Server::RequestHandler handler)
{
    QTimer *deadline = startConnection(connection);
    // Becomes null when the listener is deleted, so a later listener at the same address is not
    // mistaken for it.
    const QPointer<QTcpServer> acceptedBy(listener);
    try {
        const QByteArray box = co_await receiveFrame(connection, largestRequestBox);
        const MigrationRequest request = MigrationRequest::decode(open(box, key, QStringLiteral("request")));
        const std::shared_ptr<Server::State> state = weakState.lock();
        // The server may have been stopped or restarted while the frame was awaited, so this is
        // tested after the wait and right before the handler is called.
        if (state && acceptedBy && state->listener.get() == acceptedBy.data()) {
            const QByteArray reply = replyFor(handler, request);
            co_await send(seal(reply, key, replyPurpose(request.nonce())), connection);
        }
    } catch (const std::exception &failure) {
        qCDebug(migrationServerLog) << "Migration connection closed without a reply:" << failure.what();
    }
    closeServedConnection(weakState, connection, deadline);
}

void startServingConnection(const std::weak_ptr<Server::State> &weakState, QTcpServer *listener, QTcpSocket *connection,
                            const QByteArray &key, const Server::RequestHandler &handler)
{
    // Dropping the returned task does not cancel it: a QCoro coroutine starts at once and runs on.
    // It takes its arguments by value because it outlives this call.
    serveConnection(weakState, listener, connection, key, handler);
}

void acceptConnections(const std::weak_ptr<Server::State> &weakState, QTcpServer *listener, const QByteArray &key,
                       const Server::RequestHandler &handler)
{
    while (QTcpSocket *connection = listener->nextPendingConnection()) {
        const std::shared_ptr<Server::State> state = weakState.lock();
        const bool current = state && state->listener.get() == listener;
        // The count is taken before the insert, so a connection is admitted while four are served
        // and refused once there are five.
        if (!current || state->connections.size() > mostWaitingConnections
            || !LocalNetwork::isLocalPeer(connection->peerAddress())) {
            connection->abort();
            connection->deleteLater();
            continue;
        }
        // QTcpServer is the parent of the sockets it hands out. Without this, deleting the
        // listener would delete a socket its coroutine still uses.
        connection->setParent(nullptr);
        state->connections.insert(connection, connection);
        startServingConnection(weakState, listener, connection, key, handler);
    }
}

} // namespace

Server::Server()
    : m_state(std::make_shared<State>())
{
}

Server::~Server() = default;

void Server::start(const QByteArray &key, quint16 port, ReadyCallback ready, FailureCallback failed,
                   RequestHandler handler)
{
    stop();
    auto listener = std::make_unique<QTcpServer>();
    listener->setMaxPendingConnections(mostWaitingConnections + 1);
    // Port 0 lets the system choose one, which `ready` then reports. On failure the previous
    // listener is already stopped and the server stays stopped.
    if (!listener->listen(QHostAddress::Any, port))
        throw NetworkFailure(listener->errorString());
    QTcpServer *current = listener.get();
    m_state->listener = std::move(listener);
    const std::weak_ptr<State> weakState = m_state;
    QObject::connect(current, &QTcpServer::newConnection, current,
                     [weakState, current, key, handler] { acceptConnections(weakState, current, key, handler); });
    QObject::connect(current, &QTcpServer::acceptError, current, [this, weakState, current, failed] {
        const std::shared_ptr<State> state = weakState.lock();
        if (!state || state->listener.get() != current)
            return;
        // The text is copied before stop() closes the listener. `failed` runs last, when
        // isListening() is already false.
        const QString description = current->errorString();
        stop();
        failed(description);
    });
    // Reported from the event loop, as a listener that becomes ready later would be.
    QTimer::singleShot(0, current, [weakState, current, ready] {
        // If stop() or another start() came first, `ready` is not called for this listener.
        const std::shared_ptr<State> state = weakState.lock();
        if (state && state->listener.get() == current)
            ready(current->serverPort());
    });
}

// May be called when nothing is running. Sockets are aborted but not deleted here; each coroutine
// wakes up with a failure and cleans up its own.
void Server::stop()
{
    if (m_state->listener) {
        m_state->listener->close();
        // Queued events of the old listener may still name it.
        m_state->listener.release()->deleteLater();
    }
    // The loop walks a copy and the map is emptied first, because signals from abort() can lead
    // back into code that changes the map.
    const QList<QPointer<QTcpSocket>> connections = m_state->connections.values();
    m_state->connections.clear();
    for (const QPointer<QTcpSocket> &connection : connections) {
        if (connection)
            connection->abort();
    }
}

bool Server::isListening() const
{
    return m_state->listener != nullptr;
}

qsizetype Server::connectionCount() const
{
    // Drops to zero at stop(), even if some coroutines have yet to finish.
    return m_state->connections.size();
}

QByteArray Server::readChunk(const MigrationEntry &entry, const QString &snapshotRoot, qint64 offset)
{
    // Offsets must be multiples of the chunk size within the file: for 2,500,000 bytes these are
    // 0, 1,048,576 and 2,097,152. An empty file has no valid offset.
    if (offset < 0 || offset >= entry.size || offset % MigrationManifest::chunkSize != 0)
        throw PairingFailure(invalidOffsetText);
    QFile file(snapshotRoot + QLatin1Char('/') + entry.path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        throw KivoraError(file.errorString());
    // The last chunk is shorter, 402,848 bytes in that example.
    const qint64 length = std::min(entry.size - offset, MigrationManifest::chunkSize);
    const QByteArray chunk = file.read(length);
    // Fewer bytes than the manifest promises means the snapshot file is cut short or could not be
    // read, so no partial chunk is returned.
    if (chunk.size() != length)
        throw PairingFailure(incompleteSnapshotText);
    return chunk;
}

} // namespace kivora::MigrationLAN
