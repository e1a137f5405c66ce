/*
 * Answers loopback HTTP requests with one configured reply and builds the JSON that a feed
 * carries. The constructor starts listening and routes each socket's readyRead to serve, which
 * records the request before the chosen mode decides between silence, an abort and a reply. All of
 * it is driven by signals, so nothing is answered unless an event loop runs.
 */
#include "tests/Kivora/AppShell/FeedServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

namespace kivora::test {

FeedServer::FeedServer()
{
    // No port is passed, so the system picks a free one; url() reads it back.
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        }
    });
}

QUrl FeedServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

void FeedServer::serve(QTcpSocket *socket)
{
    const QByteArray request = socket->readAll();
    if (!request.contains("\r\n\r\n"))
        return;
    ++m_requests;
    // "GET /feed.json HTTP/1.1" yields "/feed.json"; value(1) gives an empty array when there is
    // no second word.
    m_lastPath = request.split(' ').value(1);
    // Silence is tested first, so it wins when hangUp() was called too; the request is counted
    // either way.
    if (m_quiet)
        return;
    if (m_hangUp) {
        socket->abort();
        return;
    }
    const QByteArray head = "HTTP/1.1 " + QByteArray::number(m_status) + " Status\r\n" +
                            "Content-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                            QByteArray::number(m_body.size()) + "\r\n\r\n";
    socket->write(head + m_body);
    // Closes only after the pending bytes are written, unlike abort() above, which drops them.
    socket->disconnectFromHost();
}

QByteArray feedListing(const QStringList &versions, const QString &pageBase)
{
    QJsonArray releases;
    for (const QString &version : versions) {
        // The version is appended directly to pageBase, so the base must bring its own trailing
        // slash.
        releases.append(QJsonObject{{QStringLiteral("version"), version},
                                    {QStringLiteral("notes"), QStringLiteral("版本 ") + version + QStringLiteral(" 的改进。")},
                                    {QStringLiteral("page"), pageBase + version}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("format"), 1}, {QStringLiteral("releases"), releases}}).toJson();
}

} // namespace kivora::test
