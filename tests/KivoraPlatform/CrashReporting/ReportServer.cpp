/*
 * Answers HTTP requests on the loopback address and records their heads and bodies for the tests
 * to compare. Each connection gathers its bytes in a buffer of its own until the head and the
 * announced body are complete; then the request is recorded, answered with the status set at that
 * time, and the connection closed.
 */
#include "tests/KivoraPlatform/CrashReporting/ReportServer.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace kivora::test {

namespace {

qsizetype contentLength(const QByteArray &head)
{
    for (const QByteArray &line : head.split('\n')) {
        // The name with its colon is 15 characters long; for "Content-Length: 42\r" the rest is
        // trimmed of the space and the carriage return to 42.
        if (line.toLower().startsWith("content-length:"))
            return line.mid(15).trimmed().toLongLong();
    }
    return 0;
}

} // namespace

ReportServer::ReportServer(QObject *parent) : QObject(parent)
{
    // No port is given, so the system picks a free one, which url() reports.
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

QUrl ReportServer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/api/7/events").arg(m_server.serverPort()));
}

void ReportServer::serve(QTcpSocket *socket)
{
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer->left(end);
        const qsizetype length = contentLength(head);
        if (buffer->size() < end + 4 + length)
            return;
        m_heads.append(head);
        m_bodies.append(buffer->mid(end + 4, length));
        buffer->clear();
        socket->write("HTTP/1.1 " + QByteArray::number(m_status)
                      + " Status\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
    });
}

} // namespace kivora::test
