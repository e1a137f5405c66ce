/*
 * Plays several HTTPS sites from one local server that clients use as their HTTP proxy. prepare()
 * makes the authority and the server certificate and fills m_tls, so it must succeed before a
 * client connects. Each connection then goes through two phases in incomingConnection(): a plain
 * CONNECT that names the host, and one request inside TLS. The answer is looked up in m_answers
 * under host plus path, and the socket is closed after it.
 */
#include "tests/KivoraCore/WebVideo/ProxiedTestSites.h"

#include "tests/support/LoopbackCertificates.h"

#include <QFile>
#include <QSslKey>
#include <QSslSocket>

namespace kivora::test {

namespace {

// An unreadable file gives an empty array, from which Qt makes a null certificate or key;
// prepare() tests for both at its end.
QByteArray standInFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

bool ProxiedTestSites::prepare(const QStringList &names, QString *error)
{
    const QString dir = m_certificates.path() + QLatin1Char('/');
    if (!makeLoopbackCertificates(dir, QStringLiteral("Kivora test sites authority"), error, names))
        return false;
    m_tls = QSslConfiguration::defaultConfiguration();
    m_tls.setLocalCertificate(QSslCertificate(standInFile(dir + QStringLiteral("server.pem"))));
    m_tls.setPrivateKey(QSslKey(standInFile(dir + QStringLiteral("server.key")), QSsl::Ec));
    // Clients are not asked for a certificate of their own.
    m_tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    return !m_tls.localCertificate().isNull() && !m_tls.privateKey().isNull();
}

QSslCertificate ProxiedTestSites::authority() const
{
    return QSslCertificate(standInFile(m_certificates.path() + QStringLiteral("/ca.pem")));
}

QByteArray ProxiedTestSites::redirect(const QByteArray &location)
{
    return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

QByteArray ProxiedTestSites::json(const QByteArray &status, const QByteArray &body)
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: "
         + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

QByteArray ProxiedTestSites::file(const QByteArray &contentType, const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(body.size())
         + "\r\nConnection: close\r\n\r\n" + body;
}

void ProxiedTestSites::incomingConnection(qintptr handle)
{
    auto *socket = new QSslSocket(this);
    socket->setSocketDescriptor(handle);
    socket->setSslConfiguration(m_tls);
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::readyRead, socket, [this, socket] {
        // A request head may arrive in pieces, so the bytes wait on the socket until the blank
        // line that ends the head.
        QByteArray pending = socket->property("standInBuffer").toByteArray() + socket->readAll();
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0) {
            socket->setProperty("standInBuffer", pending);
            return;
        }
        socket->setProperty("standInBuffer", QByteArray());
        // The second word is "root.example:443" for a CONNECT and "/favicon.ico" for a GET inside
        // the tunnel.
        const QList<QByteArray> requestLine = pending.left(pending.indexOf("\r\n")).split(' ');
        if (!socket->isEncrypted()) {
            // The proxy's part: the tunnel's host, then TLS as that host.
            socket->setProperty("standInHost", requestLine.value(1).split(':').value(0));
            // This reply has to go out in plain text before encryption starts, because the client
            // waits for it before it speaks TLS.
            socket->write("HTTP/1.1 200 Connection established\r\n\r\n");
            socket->startServerEncryption();
            return;
        }
        // "root.example" and "/favicon.ico" join to "root.example/favicon.ico", the same key
        // answer() stores. CONNECT requests never get here, so they are not recorded.
        const QByteArray key = socket->property("standInHost").toByteArray() + requestLine.value(1);
        m_requests.append(key);
        socket->write(m_answers.value(key, json("404 Not Found", "{}")));
        socket->disconnectFromHost();
    });
}

} // namespace kivora::test
