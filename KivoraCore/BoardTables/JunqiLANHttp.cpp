// The HTTP side of the table host: one GET per connection, answered from the board pages
// or relayed to the WebSocket listener.
#include "KivoraCore/BoardTables/HttpRequestHead.h"
#include "KivoraCore/BoardTables/JunqiLAN.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>

namespace kivora {

namespace {

/// The files a board page may load, by exact extension: "JS" or "jpeg" is not served.
QByteArray boardFileContentType(const QString &extension)
{
    static const QHash<QString, QByteArray> types{
        {QStringLiteral("js"), "text/javascript"}, {QStringLiteral("css"), "text/css"},
        {QStringLiteral("html"), "text/html"},     {QStringLiteral("wav"), "audio/wav"},
        {QStringLiteral("jpg"), "image/jpeg"},     {QStringLiteral("png"), "image/png"},
        {QStringLiteral("webp"), "image/webp"},    {QStringLiteral("svg"), "image/svg+xml"},
        {QStringLiteral("ico"), "image/x-icon"},
    };
    return types.value(extension);
}

/// The text after the last dot of the last component; empty without a dot.
QString boardFileExtension(const QString &path)
{
    const QString name = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

} // namespace

void JunqiLAN::readRequest(QTcpSocket *connection)
{
    const auto found = m_connections.find(connection);
    if (found == m_connections.end() || m_upgrades.contains(connection))
        return;
    if (!m_active) {
        drop(connection);
        return;
    }
    // Each piece is at most one read's worth; the head must end within the first 8192 bytes.
    while (connection->bytesAvailable() > 0) {
        QByteArray &request = found->request;
        request += connection->read(maximumRequestHead);
        if (request.size() > maximumRequestHead) {
            drop(connection);
            return;
        }
        if (request.contains("\r\n\r\n")) {
            connection->disconnect(this, nullptr);
            connect(connection, &QTcpSocket::disconnected, this, [this, connection] { drop(connection); });
            connect(connection, &QTcpSocket::errorOccurred, this, [this, connection] { drop(connection); });
            connect(connection, &QObject::destroyed, this, [this, connection] { drop(connection); });
            handleRequest(connection);
            return;
        }
    }
}

void JunqiLAN::handleRequest(QTcpSocket *connection)
{
    const std::optional<HttpRequestHead> head = HttpRequestHead::parse(m_connections.value(connection).request);
    if (!head || head->method != "GET") {
        drop(connection);
        return;
    }
    const QUrl url(QString::fromLatin1(head->target));
    if (!url.isValid()) {
        drop(connection);
        return;
    }
    QString path = url.path(QUrl::FullyDecoded);
    if (wantsRelay(*head, path)) {
        startRelay(connection);
        return;
    }
    if (path.isEmpty() || path == QStringLiteral("/"))
        path = QLatin1Char('/') + m_room.kind().pageFile();
    if (path == QStringLiteral("/socket-port") && m_socketPort) {
        answer(connection, "200 OK", "text/plain", QByteArray::number(*m_socketPort));
        return;
    }
    answerFile(connection, path);
}

bool JunqiLAN::wantsRelay(const HttpRequestHead &head, const QString &path) const
{
    const std::optional<QByteArray> upgrade = head.field("Upgrade");
    return path == QStringLiteral("/play") && upgrade && upgrade->toLower() == "websocket" && m_socketPort;
}

void JunqiLAN::answerFile(QTcpSocket *connection, const QString &path)
{
    const QString root = QDir::cleanPath(m_webRoot);
    const QString file = QDir::cleanPath(root + QLatin1Char('/') + path.mid(1));
    const QByteArray type = boardFileContentType(boardFileExtension(file));
    QFile reading(file);
    if (!file.startsWith(root + QLatin1Char('/')) || type.isEmpty() || !QFileInfo(file).isFile()
        || !reading.open(QIODevice::ReadOnly)) {
        answer(connection, "404 Not Found", "text/plain", {});
        return;
    }
    const QByteArray body = reading.readAll();
    if (reading.error() != QFileDevice::NoError) {
        answer(connection, "404 Not Found", "text/plain", {});
        return;
    }
    answer(connection, "200 OK", type, body);
}

void JunqiLAN::answer(QTcpSocket *connection, const QByteArray &status, const QByteArray &type, const QByteArray &body)
{
    const QByteArray head = "HTTP/1.1 " + status + "\r\nContent-Type: " + type
        + "\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nX-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\nCache-Control: no-store"
          "\r\nConnection: close\r\n\r\n";
    // One request per connection: whatever follows the head is never read.
    connect(connection, &QTcpSocket::bytesWritten, this, [this, connection] {
        if (connection->bytesToWrite() == 0)
            drop(connection);
    });
    connection->write(head + body);
}

void JunqiLAN::startRelay(QTcpSocket *connection)
{
    auto *relay = new QTcpSocket(this);
    m_upgrades.insert(connection, relay);
    // The WebSocket listener closing its side is handled once its last bytes are passed on.
    connect(relay, &QTcpSocket::errorOccurred, this, [this, connection](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError)
            drop(connection);
    });
    connect(relay, &QTcpSocket::disconnected, this, [this, connection, relay] {
        // What the WebSocket listener sent last still reaches the browser.
        if (relay->bytesAvailable() > 0)
            connection->write(relay->readAll());
        connection->flush();
        drop(connection);
    });
    // The browser's handshake, and whatever followed it, goes to the WebSocket listener
    // unchanged; it answers the handshake itself, through the relay.
    connect(relay, &QTcpSocket::connected, relay, [relay] { relay->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
    relay->connectToHost(QHostAddress(m_host), *m_socketPort);
    relay->write(m_connections.value(connection).request);
    m_connections[connection].request.clear();
    connect(connection, &QTcpSocket::readyRead, this, [this, connection, relay] { pumpRelay(connection, connection, relay); });
    connect(relay, &QTcpSocket::bytesWritten, this, [this, connection, relay] { pumpRelay(connection, connection, relay); });
    connect(relay, &QTcpSocket::readyRead, this, [this, connection, relay] { pumpRelay(connection, relay, connection); });
    connect(connection, &QTcpSocket::bytesWritten, this, [this, connection, relay] { pumpRelay(connection, relay, connection); });
}

void JunqiLAN::pumpRelay(QTcpSocket *connection, QTcpSocket *from, QTcpSocket *to)
{
    // One outstanding send per direction: a slow receiver slows its sender.
    if (m_upgrades.value(connection) != to && m_upgrades.value(connection) != from)
        return;
    if (to->bytesToWrite() > 0 || from->bytesAvailable() == 0)
        return;
    to->write(from->read(relayReadSize));
}

} // namespace kivora
