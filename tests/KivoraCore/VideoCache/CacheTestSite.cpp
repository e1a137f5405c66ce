/*
 * Runs an HTTPS server on the loopback address that answers the first request of each connection
 * from a table of prepared bytes. `start` has to succeed first, since the address needs the port
 * and the client settings need the authority it loads. From then on signals drive everything:
 * `serve` gathers a request up to its blank line, notes the path and passes the matching answer to
 * `send`, which writes it whole, in timed pieces or only in part. The thread's event loop must
 * therefore be running.
 */
#include "tests/KivoraCore/VideoCache/CacheTestSite.h"

#include "tests/support/LoopbackCertificates.h"

#include <QFile>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>

namespace kivora::test {

bool CacheTestSite::start(QString *error)
{
    if (!m_certificates.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString dir = m_certificates.path() + QLatin1Char('/');
    if (!makeLoopbackCertificates(dir, QStringLiteral("Kivora video cache test authority"), error)
        || !useLoopbackCertificate(m_server, dir, error))
        return false;
    QFile authority(dir + QStringLiteral("ca.pem"));
    if (!authority.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("no authority certificate");
        return false;
    }
    m_authority = QSslCertificate(authority.readAll());
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            serve(qobject_cast<QSslSocket *>(socket));
    });
    // Port 0 lets the system pick a free port, which `address` reads back.
    if (!m_server.listen(QHostAddress::LocalHost, 0)) {
        *error = m_server.errorString();
        return false;
    }
    return true;
}

QUrl CacheTestSite::address(const QByteArray &path) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QString::fromLatin1(path)));
}

QSslConfiguration CacheTestSite::clientTls() const
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates({m_authority});
    return tls;
}

// `headers` must be empty or end in a line break, because the length line follows directly. The
// body "missing" gives a length of 7.
QByteArray CacheTestSite::response(const QByteArray &status, const QByteArray &headers, const QByteArray &body)
{
    return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + QByteArray::number(body.size())
         + "\r\nConnection: close\r\n\r\n" + body;
}

void CacheTestSite::serve(QSslSocket *socket)
{
    socket->setParent(this);
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::readyRead, socket, [this, socket] {
        // A request may arrive in several parts, so the bytes so far are kept on the socket.
        const QByteArray pending = socket->property("cacheSiteBuffer").toByteArray() + socket->readAll();
        socket->setProperty("cacheSiteBuffer", pending);
        if (pending.indexOf("\r\n\r\n") < 0 || socket->property("cacheSiteAnswered").toBool())
            return;
        socket->setProperty("cacheSiteAnswered", true);
        // "GET /a HTTP/1.1" gives "/a"; a line without a second word gives an empty path.
        const QByteArray path = pending.left(pending.indexOf("\r\n")).split(' ').value(1);
        m_requests.append(path);
        send(socket, m_answers.value(path, Answer{response("404 Not Found", "Content-Type: text/plain\r\n", "missing")}));
    });
}

void CacheTestSite::send(QSslSocket *socket, const Answer &answer)
{
    const QByteArray bytes = answer.silentAfter >= 0 ? answer.raw.left(answer.silentAfter) : answer.raw;
    const bool closes = answer.silentAfter < 0;
    if (answer.pieceBytes <= 0) {
        socket->write(bytes);
        if (closes)
            socket->disconnectFromHost();
        return;
    }
    // As the socket's child, the timer ends with the connection.
    auto *pacer = new QTimer(socket);
    auto offset = std::make_shared<qint64>(0);
    // With 2500 bytes in pieces of 1000, three ticks send 1000, 1000 and 500; the offset is then
    // 3000 and the timer stops.
    connect(pacer, &QTimer::timeout, socket, [socket, pacer, offset, bytes, closes, piece = answer.pieceBytes] {
        socket->write(bytes.mid(*offset, piece));
        *offset += piece;
        if (*offset < bytes.size())
            return;
        pacer->stop();
        if (closes)
            socket->disconnectFromHost();
    });
    pacer->start(answer.pieceIntervalMs);
}

} // namespace kivora::test
