/*
 * Offers one room to browsers on the local network through two TCP listeners: one answers HTTP,
 * the other passes its sockets to a WebSocket server that does not listen itself. start() opens
 * both, and the link is reported once both ports are known; if either fails, everything is
 * stopped. Each accepted socket is held in m_connections until drop() or stop() removes it.
 * m_players and m_upgrades use the same socket as key and exempt it from the seating deadline.
 */
#include "KivoraCore/BoardTables/JunqiLAN.h"

#include "KivoraCore/BoardTables/JunqiResources.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraPlatform/Network/LocalNetworkInterfaces.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace kivora {

namespace {

/// 169.254.0.0/16: an address the system gave itself, which other devices rarely reach.
bool isLinkLocalIPv4(const QHostAddress &address)
{
    return address.isInSubnet(QHostAddress(QStringLiteral("169.254.0.0")), 16);
}

// A function-local static, created on first use and shared by all instances; while it is set,
// localIPv4Address() returns it alone.
std::optional<QString> &tableTestLinkHost()
{
    static std::optional<QString> host;
    return host;
}

} // namespace

JunqiLAN::JunqiLAN(std::shared_ptr<TrainingStore> store, JunqiRoom room, QString host, QObject *parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_room(std::move(room))
    , m_host(std::move(host))
    , m_webRoot(JunqiResources::webFolder())
{
}

JunqiLAN::~JunqiLAN()
{
    stop();
}

bool JunqiLAN::useLinkHostForTests(const std::optional<QString> &host)
{
    // Cleared first, so passing no host or one that is not loopback removes an earlier override
    // and returns false.
    tableTestLinkHost().reset();
    if (host && QHostAddress(*host).isLoopback())
        tableTestLinkHost() = *host;
    return tableTestLinkHost().has_value();
}

QStringList JunqiLAN::localIPv4Address()
{
    if (tableTestLinkHost())
        return {*tableTestLinkHost()};
    QStringList addresses;
    // Several interfaces give several addresses, and the list is empty when only link-local or
    // IPv6 ones exist.
    for (const QNetworkAddressEntry &entry : LocalNetwork::interfaceEntries()) {
        const QHostAddress address = entry.ip();
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !isLinkLocalIPv4(address))
            addresses.append(address.toString());
    }
    return addresses;
}

void JunqiLAN::start(quint16 port)
{
    // Throws for a mode without network, a closed room or a second start without a stop() in
    // between.
    if (!isNetworked(m_room.mode) || m_room.closed || m_active)
        throw PairingFailure(QStringLiteral("无法开启这张棋桌。"));
    const QHostAddress address(m_host);
    // Set before the listeners exist, because listenerReady() and listenerFailed() ignore calls
    // while it is false.
    m_active = true;
    m_http = new QTcpServer(this);
    m_socket = new QTcpServer(this);
    m_webSockets = new QWebSocketServer(QStringLiteral("Kivora"), QWebSocketServer::NonSecureMode, this);
    attachWebSockets();
    for (QTcpServer *listener : {m_http.data(), m_socket.data()}) {
        connect(listener, &QTcpServer::newConnection, this, [this, listener] { accept(listener); });
        connect(listener, &QTcpServer::acceptError, this,
                [this, listener] { listenerFailed(listener, listener->errorString()); });
        // Only the HTTP listener takes the requested port. The other passes 0, which lets the
        // system choose a free one.
        const bool listening = listener->listen(address, listener == m_http ? port : 0);
        // Whether listening worked is reported later, as the listener's own state.
        QTimer::singleShot(0, listener, [this, listener, listening] {
            // Runs from the event loop after start() has returned. Reporting a failure inside the
            // loop would let stop() clear both listeners while they are still being set up.
            if (listening)
                listenerReady(listener);
            else
                listenerFailed(listener, listener->errorString());
        });
    }
}

void JunqiLAN::listenerReady(QTcpServer *listener)
{
    // A callback queued before a stop() or restart belongs to neither current listener and is
    // dropped.
    if (!m_active || (listener != m_http && listener != m_socket))
        return;
    const std::optional<quint16> port = listener->serverPort() ? std::optional(listener->serverPort()) : std::nullopt;
    (listener == m_http ? m_httpPort : m_socketPort) = port;
    // The first listener to report only stores its port; the second one finds both and goes on to
    // build the link.
    if (!m_httpPort || !m_socketPort)
        return;
    // Room id and invitation stand after the #, a part browsers do not send in the HTTP request;
    // the page itself has to read them.
    const QString link = QStringLiteral("http://") + m_host + QLatin1Char(':') + QString::number(*m_httpPort)
        + QStringLiteral("/#") + uuidText(m_room.id) + QLatin1Char('.')
        + m_room.invitation;
    const QUrl url(link, QUrl::StrictMode);
    if (url.isValid() && onReady)
        onReady(url);
}

void JunqiLAN::listenerFailed(QTcpServer *listener, const QString &description)
{
    if (!m_active || (listener != m_http && listener != m_socket))
        return;
    // Stopped before the callback, so onError finds the ports released and may call start() again.
    stop();
    if (onError)
        onError(listenerFailure + QLatin1Char('\n') + description);
}

void JunqiLAN::stop()
{
    // Cleared first, so anything that arrives during the teardown is turned away. A repeated
    // stop() finds null pointers and empty maps and does nothing.
    m_active = false;
    for (QObject *listener : {static_cast<QObject *>(m_http.data()), static_cast<QObject *>(m_socket.data()),
                              static_cast<QObject *>(m_webSockets.data())}) {
        // The WebSocket server is no QTcpServer, so the cast gives null and it is only
        // disconnected and deleted.
        if (auto *server = qobject_cast<QTcpServer *>(listener))
            server->close();
        if (listener) {
            listener->disconnect(this);
            // Deletion is deferred because stop() can be running inside a signal of this very
            // listener.
            listener->deleteLater();
        }
    }
    m_http.clear();
    m_socket.clear();
    m_webSockets.clear();
    m_httpPort.reset();
    m_socketPort.reset();
    // The keys are copied because drop() erases from the map being walked.
    const QList<QTcpSocket *> open = m_connections.keys();
    for (QTcpSocket *connection : open)
        drop(connection);
    // drop() has already taken the relays of the connections above; what is left here has no
    // connection entry any more.
    const QList<QPointer<QTcpSocket>> relays = m_upgrades.values();
    for (const QPointer<QTcpSocket> &relay : relays) {
        if (relay) {
            relay->abort();
            relay->deleteLater();
        }
    }
    m_upgrades.clear();
    m_connections.clear();
    m_players.clear();
}

void JunqiLAN::accept(QTcpServer *listener)
{
    // One newConnection signal can stand for several waiting sockets, so the queue is emptied.
    // Sockets over the limit are refused one by one rather than left pending.
    while (QTcpSocket *socket = listener->nextPendingConnection()) {
        if (!m_active || m_connections.size() >= maximumConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const bool onSocketListener = listener == m_socket;
        // A move's receipt is a small message after a board: Nagle's wait for the board's
        // acknowledgement would hold it back.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Registered before the signals are connected and before the handshake starts, since
        // closeIfUnseated() and drop() look the socket up here.
        m_connections.insert(socket, Connection{socket, nullptr, onSocketListener, {}, false});
        // One ending connection can raise more than one of these signals; the first drop() removes
        // the entry and later ones find nothing.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { drop(socket); });
        connect(socket, &QObject::destroyed, this, [this, socket] { drop(socket); });
        // The guard turns null if the socket is destroyed before the deadline, and the timer then
        // does nothing.
        QTimer::singleShot(seatingDeadlineMilliseconds, this, [this, guard = QPointer(socket)] {
            if (guard)
                closeIfUnseated(guard);
        });
        if (onSocketListener) {
            // readyRead is not connected on this path: the WebSocket server reads the handshake,
            // and taking bytes here would break it.
            m_webSockets->handleConnection(socket);
        } else {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
            // Bytes that came before readyRead was connected raise no new signal; without this
            // call a complete request could wait forever.
            if (socket->bytesAvailable() > 0)
                readRequest(socket);
        }
    }
}

void JunqiLAN::closeIfUnseated(QTcpSocket *connection)
{
    // Players and upgraded connections may stay past the deadline, and a socket already dropped
    // needs nothing.
    if (m_players.contains(connection) || m_upgrades.contains(connection) || !m_connections.contains(connection))
        return;
    drop(connection);
}

void JunqiLAN::drop(QTcpSocket *connection)
{
    // take() removes the entry while returning it, so a nested call does not end the same relay
    // twice.
    if (const QPointer<QTcpSocket> relay = m_upgrades.take(connection)) {
        relay->disconnect(this);
        relay->abort();
        relay->deleteLater();
    }
    m_players.remove(connection);
    const auto found = m_connections.find(connection);
    if (found == m_connections.end())
        return;
    // Copied and erased before any abort(), because aborting can emit `disconnected` and enter
    // drop() again; that call then finds no entry and returns.
    const Connection dropped = found.value();
    m_connections.erase(found);
    if (dropped.socket)
        dropped.socket->disconnect(this);
    // Once a WebSocket exists, the connection is ended through it and the raw socket is not
    // aborted separately.
    if (dropped.webSocket) {
        dropped.webSocket->disconnect(this);
        dropped.webSocket->abort();
        dropped.webSocket->deleteLater();
    } else if (dropped.socket) {
        dropped.socket->abort();
        // A socket still in the WebSocket handshake belongs to the WebSocket server.
        if (!dropped.onSocketListener)
            dropped.socket->deleteLater();
    }
}

} // namespace kivora
