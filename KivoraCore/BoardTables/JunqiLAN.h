#pragma once

#include "KivoraCore/BoardTables/JunqiRoom.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace kivora {

class TrainingStore;
struct HttpRequestHead;
struct JunqiLANMessage;

/// The local-network host of one browser-mode or internet-mode board table: an HTTP
/// listener that serves the game's page and its files, tells the WebSocket port and relays
/// a WebSocket upgrade on "/play" to the WebSocket listener, which carries the table
/// channel (seating browser players with the invitation, applying their commands through
/// the child's training database, sending every seated player the new board). Both listen
/// on one IPv4 address; the invitation link names the HTTP port. GUI thread.
///
///   JunqiLAN lan(store, room, JunqiLAN::localIPv4Address().value(0));
///   lan.onReady = [](const QUrl &link) { … };   // "http://192.168.1.20:51234/#6F1C….K3…"
///   lan.start(0);
class JunqiLAN : public QObject {
    Q_OBJECT

public:
    /// Most connections open at once, both listeners together.
    static constexpr int maximumConnections = 64;
    /// A connection neither seated nor relaying this long after acceptance is closed.
    static constexpr int seatingDeadlineMilliseconds = 10'000;
    /// Largest single HTTP read, and most bytes sent when the end of the head is first seen.
    static constexpr qsizetype maximumRequestHead = 8192;
    /// Largest WebSocket message of a browser.
    static constexpr qsizetype maximumMessage = 8192;
    /// Largest single read of either side of a relay.
    static constexpr qsizetype relayReadSize = 32768;

    /// The sentence given with a listener's failure, before the platform's own words.
    static inline const QString listenerFailure =
        QStringLiteral("局域网棋桌未能连接。请检查本地网络权限和 Wi-Fi 后重试。");

    JunqiLAN(std::shared_ptr<TrainingStore> store, JunqiRoom room, QString host, QObject *parent = nullptr);
    ~JunqiLAN() override;

    /// Called with the invitation link once both listeners are ready.
    std::function<void(const QUrl &)> onReady;
    /// Called with a Chinese sentence when a listener cannot serve (the host has stopped).
    std::function<void(const QString &)> onError;
    /// Called with the table after every change a browser player made.
    std::function<void(const JunqiRoom &)> onChange;

    /// This computer's IPv4 addresses that friends on the local network can reach, best
    /// first; empty without a usable local network. Container and virtual-machine bridges
    /// and link-local addresses are left out.
    static QStringList localIPv4Address();
    /// Test builds only: end-to-end tests keep a table's traffic on loopback by naming, in
    /// this variable, a loopback address that stands for the local-network addresses.
    static constexpr const char *testLinkHostVariable = "KIVORA_TEST_TABLE_LINK_HOST";
    /// Makes `host` the only local-network address when it is a loopback address; anything
    /// else (or none) restores the real addresses. Returns whether `host` was taken.
    static bool useLinkHostForTests(const std::optional<QString> &host);

    /// Opens both listeners on `host`, the HTTP one on `port` (0: any free port). Throws
    /// PairingFailure "无法开启这张棋桌。" unless the room is an open browser or internet
    /// table and the host is idle. Returns before the listeners are ready: the link comes
    /// through `onReady`, a listener's failure (a port already taken) through `onError`.
    void start(quint16 port);
    /// Closes the listeners and every connection; calls no callback. Harmless when idle.
    void stop();
    /// Sends the guest's board of `room` to every seated player, when it is this table.
    void broadcast(const JunqiRoom &room);
    /// Tells every seated player that the child closed the table ({"closed": sentence}).
    void announceClosed();

    const JunqiRoom &room() const { return m_room; }
    const QString &host() const { return m_host; }
    std::optional<quint16> httpPort() const { return m_httpPort; }
    std::optional<quint16> socketPort() const { return m_socketPort; }
    bool active() const { return m_active; }
    int connectionCount() const { return int(m_connections.size()); }
    int playerCount() const { return int(m_players.size()); }

    /// The folder the board pages are served from; the program's "Web" resources unless a
    /// test gives another.
    const QString &webRoot() const { return m_webRoot; }
    void setWebRoot(const QString &folder) { m_webRoot = folder; }

private:
    /// One accepted connection. Its identity is the socket the listener accepted; on the
    /// WebSocket listener the WebSocket joins it once the handshake is done.
    struct Connection {
        QPointer<QTcpSocket> socket;
        QPointer<QWebSocket> webSocket;
        bool onSocketListener = false;
        /// The HTTP request read so far.
        QByteArray request;
        /// A denied channel connection reads no further message.
        bool denied = false;
    };

    // Listeners (JunqiLAN.cpp).
    void listenerReady(QTcpServer *listener);
    void listenerFailed(QTcpServer *listener, const QString &description);
    void accept(QTcpServer *listener);
    void drop(QTcpSocket *connection);
    void closeIfUnseated(QTcpSocket *connection);

    // HTTP (JunqiLANHttp.cpp).
    void readRequest(QTcpSocket *connection);
    void handleRequest(QTcpSocket *connection);
    void answer(QTcpSocket *connection, const QByteArray &status, const QByteArray &type, const QByteArray &body);
    void answerFile(QTcpSocket *connection, const QString &path);
    bool wantsRelay(const HttpRequestHead &head, const QString &path) const;
    void startRelay(QTcpSocket *connection);
    void pumpRelay(QTcpSocket *connection, QTcpSocket *from, QTcpSocket *to);

    // Table channel (JunqiLANChannel.cpp).
    void attachWebSockets();
    void receiveMessage(QTcpSocket *connection, const QByteArray &content);
    void playSeated(QTcpSocket *connection, const QString &player, const JunqiLANMessage &message);
    void joinUnseated(QTcpSocket *connection, const JunqiLANMessage &message);
    void changed(QTcpSocket *connection);
    void replyError(QTcpSocket *connection, const QString &sentence, const std::optional<QString> &receipt);
    void sendMessage(QTcpSocket *connection, const QByteArray &json);

    std::shared_ptr<TrainingStore> m_store;
    JunqiRoom m_room;
    QString m_host;
    QString m_webRoot;
    QPointer<QTcpServer> m_http;
    QPointer<QTcpServer> m_socket;
    QPointer<QWebSocketServer> m_webSockets;
    QHash<QTcpSocket *, Connection> m_connections;
    /// HTTP connections being relayed, with the host's own connection to the WebSocket listener.
    QHash<QTcpSocket *, QPointer<QTcpSocket>> m_upgrades;
    /// Seated channel connections with their player's identity.
    QHash<QTcpSocket *, QString> m_players;
    std::optional<quint16> m_httpPort;
    std::optional<quint16> m_socketPort;
    bool m_active = false;
};

} // namespace kivora
