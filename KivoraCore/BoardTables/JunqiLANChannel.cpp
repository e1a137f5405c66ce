// The table channel of the local-network host: seating browser players and applying their
// board commands, one JSON text message at a time per connection.
#include "KivoraCore/BoardTables/JunqiLAN.h"
#include "KivoraCore/BoardTables/JunqiLANMessage.h"

#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Training/BoardRoomStore.h"

#include <QJsonObject>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

namespace kivora {

namespace {

// Callers name each member, so every reply built here is a JSON object, as the page expects of a
// channel message.
QByteArray channelObject(const QJsonObject &object)
{
    return Json::serialize(object);
}

/// The peer of a WebSocket as the accepting socket saw it.
bool isSamePeer(const QTcpSocket &socket, const QWebSocket &webSocket)
{
    // Two computers can use the same port number at once, so the port alone does not identify a
    // peer; port and address together do.
    return socket.peerPort() == webSocket.peerPort() && socket.peerAddress() == webSocket.peerAddress();
}

} // namespace

// Ties each WebSocket to the accepted TCP connection it grew from. The rest of the host keys its
// state by that QTcpSocket, so every handler connected here captures it instead of the WebSocket.
// m_webSockets must be set before this runs.
void JunqiLAN::attachWebSockets()
{
    connect(m_webSockets, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket *webSocket = m_webSockets->nextPendingConnection()) {
            QTcpSocket *connection = nullptr;
            for (auto entry = m_connections.begin(); entry != m_connections.end(); ++entry) {
                // Only connections of the WebSocket listener still without a WebSocket qualify, so
                // one already joined is not taken over. For a relayed browser the peer seen here
                // is the host's own relay socket, not the browser.
                if (entry->onSocketListener && !entry->webSocket && entry->socket && isSamePeer(*entry->socket, *webSocket))
                    connection = entry.key();
            }
            if (!connection || !m_active) {
                // Without an entry nothing would track or close this WebSocket, so it is cut off
                // with no closing handshake. deleteLater frees it now; as a child of the server it
                // would otherwise live as long as the server does.
                webSocket->abort();
                webSocket->deleteLater();
                continue;
            }
            m_connections[connection].webSocket = webSocket;
            // Both limits are needed: one bounds a single large frame, the other a message split
            // over many small frames.
            webSocket->setMaxAllowedIncomingMessageSize(maximumMessage);
            webSocket->setMaxAllowedIncomingFrameSize(maximumMessage);
            connect(webSocket, &QWebSocket::textMessageReceived, this,
                    [this, connection](const QString &message) { receiveMessage(connection, message.toUtf8()); });
            // Only text messages belong to the channel.
            connect(webSocket, &QWebSocket::binaryMessageReceived, this, [this, connection] { drop(connection); });
            connect(webSocket, &QWebSocket::disconnected, this, [this, connection] { drop(connection); });
        }
    });
}

// The seat decides how a message is read. A seated player's message must hold a command and a join
// is refused; anyone else's must be a join, so a command sent before joining is denied.
void JunqiLAN::receiveMessage(QTcpSocket *connection, const QByteArray &content)
{
    const auto found = m_connections.find(connection);
    if (found == m_connections.end() || found->denied)
        return;
    // The size is counted in UTF-8 bytes, not characters: 3000 Chinese characters make 9000 bytes
    // and pass the limit of 8192.
    if (!m_active || content.isEmpty() || content.size() > maximumMessage) {
        drop(connection);
        return;
    }
    JunqiLANMessage message;
    try {
        message = JunqiLANMessage::decode(content);
    } catch (const std::exception &error) {
        // Unreadable content costs a seated player only an error reply, while an unseated
        // connection is denied and closed, because replyError looks at the seat.
        replyError(connection, QString::fromUtf8(error.what()), std::nullopt);
        return;
    }
    if (const auto player = m_players.constFind(connection); player != m_players.constEnd())
        playSeated(connection, *player, message);
    else
        joinUnseated(connection, message);
}

// The player text refers into m_players, so it is read only before the sends below, which can drop
// connections.
void JunqiLAN::playSeated(QTcpSocket *connection, const QString &player, const JunqiLANMessage &message)
{
    if (!message.command) {
        replyError(connection, QStringLiteral("无效的棋盘操作。"), std::nullopt);
        return;
    }
    // A command without an id gets no receipt, on success or failure; its sender sees only the new
    // board or the error.
    const std::optional<QString> receipt =
        message.command->id ? std::optional(QString::fromStdString(*message.command->id)) : std::nullopt;
    try {
        // If the store throws, the assignment does not happen and m_room stays the table last
        // shown.
        m_room = BoardRoomStore::applyBoardCommand(*m_store, m_room.id, player, *message.command);
    } catch (const std::exception &error) {
        replyError(connection, QString::fromUtf8(error.what()), receipt);
        return;
    }
    if (receipt) {
        sendMessage(connection, channelObject({{QStringLiteral("receipt"), *receipt}}));
        // The receipt leaves now, not after the boards of every seat are written.
        if (const Connection found = m_connections.value(connection); found.webSocket)
            found.webSocket->flush();
    }
    changed(connection);
}

void JunqiLAN::joinUnseated(QTcpSocket *connection, const JunqiLANMessage &message)
{
    // The table id, an invitation and a well-formed identity must all be present before the store
    // is asked.
    if (!message.room || *message.room != m_room.id || !message.invitation || !message.identity
        || !JunqiLANMessage::isPlayerIdentity(*message.identity)) {
        replyError(connection, QStringLiteral("请使用本局邀请链接。"), std::nullopt);
        return;
    }
    try {
        m_room = BoardRoomStore::joinBoardRoom(*m_store, m_room.id, m_room.mode, *message.invitation,
                                               *message.identity);
    } catch (const std::exception &error) {
        replyError(connection, QString::fromUtf8(error.what()), std::nullopt);
        return;
    }
    // The seat is recorded before changed runs, so the broadcast already includes this player and
    // delivers the first board.
    m_players.insert(connection, *message.identity);
    changed(connection);
}

void JunqiLAN::changed(QTcpSocket *connection)
{
    Q_UNUSED(connection)
    const JunqiRoom updated = m_room;
    // Both receivers get the same copy, even if m_room is replaced while the boards go out.
    broadcast(updated);
    if (onChange)
        onChange(updated);
}

void JunqiLAN::replyError(QTcpSocket *connection, const QString &sentence, const std::optional<QString> &receipt)
{
    // Being seated is the whole test: a seated player gets "denied": false and may go on, anyone
    // else gets true and is closed below.
    const bool denied = !m_players.contains(connection);
    QJsonObject reply{{QStringLiteral("error"), sentence}, {QStringLiteral("denied"), denied}};
    if (receipt)
        reply.insert(QStringLiteral("receipt"), *receipt);
    sendMessage(connection, channelObject(reply));
    // Looked up only now, because the send above may have dropped the connection.
    const auto found = m_connections.find(connection);
    if (!denied || found == m_connections.end())
        return;
    // A denied connection reads nothing more and closes once its answer is sent.
    found->denied = true;
    if (found->webSocket)
        found->webSocket->close(QWebSocketProtocol::CloseCodePolicyViolated);
}

void JunqiLAN::sendMessage(QTcpSocket *connection, const QByteArray &json)
{
    // An unknown connection yields an empty entry and so no send. The copy also stays valid when
    // drop changes the table of connections.
    const Connection found = m_connections.value(connection);
    if (!found.webSocket)
        return;
    if (found.webSocket->sendTextMessage(QString::fromUtf8(json)) <= 0 && !json.isEmpty())
        drop(connection);
}

void JunqiLAN::broadcast(const JunqiRoom &room)
{
    if (room.id != m_room.id || m_players.isEmpty())
        return;
    QByteArray message;
    try {
        // The page state is compact JSON already: it goes into the message as it is, not
        // parsed and written again (a long game's board is tens of kilobytes).
        message = QByteArrayLiteral("{\"board\":") + room.pageState(true).toUtf8() + '}';
    } catch (const std::exception &) {
        // A closed table or an empty guest seat has no board to show.
        return;
    }
    // The keys are copied because a failed send drops its connection during the loop; the check
    // inside skips those that went meanwhile.
    const QList<QTcpSocket *> seated = m_players.keys();
    for (QTcpSocket *connection : seated) {
        if (m_connections.contains(connection))
            sendMessage(connection, message);
    }
}

void JunqiLAN::announceClosed()
{
    // This only sends the notice; closing the connections is left to stop.
    const QByteArray message = channelObject({{QStringLiteral("closed"), QStringLiteral("这张棋桌已关闭。")}});
    const QList<QTcpSocket *> seated = m_players.keys();
    for (QTcpSocket *connection : seated) {
        if (m_connections.contains(connection))
            sendMessage(connection, message);
    }
}

} // namespace kivora
