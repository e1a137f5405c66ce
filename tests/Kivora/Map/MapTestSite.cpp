#include "tests/Kivora/Map/MapTestSite.h"

#include "tests/support/LoopbackCertificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>

namespace kivora::test {

namespace {

QByteArray mapSitePage(const QByteArray &title, const QByteArray &body)
{
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>" + body
           + "</body></html>";
}

QByteArray mapSiteResponse(const QByteArray &status, const QByteArray &headers, const QByteArray &body)
{
    return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + QByteArray::number(body.size())
           + "\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n" + body;
}

} // namespace

bool MapTestSite::prepare(const QString &home, QString *error, Trust trust)
{
    if (!m_certificates.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString dir = m_certificates.path() + QLatin1Char('/');
    if (!makeLoopbackCertificates(dir, QStringLiteral("Kivora map test authority"), error))
        return false;

    // The web engine trusts what the user's NSS database under $HOME trusts.
    if (trust == Trust::InHome && !trustInHome(home, dir, error))
        return false;
    return startServing(dir, error);
}

bool MapTestSite::trustInHome(const QString &home, const QString &dir, QString *error)
{
    return trustAuthorityInHome(home, dir + QStringLiteral("ca.pem"), QStringLiteral("Kivora map test authority"), error);
}

bool MapTestSite::startServing(const QString &dir, QString *error)
{
    if (!useLoopbackCertificate(m_server, dir, error))
        return false;
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            serve(qobject_cast<QSslSocket *>(socket));
    });
    return true;
}

bool MapTestSite::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString MapTestSite::address(const QString &host, const QString &path) const
{
    return QStringLiteral("https://%1:%2%3").arg(host).arg(port()).arg(path);
}

bool MapTestSite::received(const QByteArray &path) const
{
    return std::any_of(m_requests.begin(), m_requests.end(),
                       [&path](const MapSiteRequest &request) { return request.path == path; });
}

bool MapTestSite::receivedFromHost(const QByteArray &hostName) const
{
    return std::any_of(m_requests.begin(), m_requests.end(), [&hostName](const MapSiteRequest &request) {
        return request.host.split(':').value(0) == hostName;
    });
}

void MapTestSite::serve(QSslSocket *socket)
{
    socket->setParent(this);
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::readyRead, socket, [this, socket] {
        const QByteArray pending = socket->property("mapSiteBuffer").toByteArray() + socket->readAll();
        socket->setProperty("mapSiteBuffer", pending);
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = pending.left(end).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        MapSiteRequest request{requestLine.value(1), QByteArray()};
        for (const QByteArray &line : lines) {
            if (line.toLower().startsWith("host:"))
                request.host = line.mid(5).trimmed();
        }
        m_requests.append(request);
        const QByteArray reply = answer(request.path);
        if (reply.isEmpty()) {
            socket->abort();
            return;
        }
        socket->write(reply);
        socket->disconnectFromHost();
    });
}

QByteArray MapTestSite::answer(const QByteArray &path) const
{
    // A drag that reaches the page from press to release, as panning a map does, is
    // reported to the site as "/dragged".
    static const QByteArray homeBody =
        "<p id=\"home\">home</p><script>let pressedAt = null;"
        "addEventListener('mousedown', e => { pressedAt = e.screenY; });"
        "addEventListener('mouseup', e => { if (pressedAt !== null && Math.abs(e.screenY - pressedAt) > 80)"
        " fetch('/dragged'); pressedAt = null; });</script>";
    const QByteArray html = "Content-Type: text/html; charset=utf-8\r\n";
    if (path == "/")
        return mapSiteResponse("200 OK", html, mapSitePage("Map home", homeBody));
    if (path == "/second")
        return mapSiteResponse("200 OK", html, mapSitePage("Map second", "<p>second</p>"));
    if (path == "/other")
        return mapSiteResponse("200 OK", html, mapSitePage("Other host", "<p>other</p>"));
    if (path == "/frame")
        return mapSiteResponse("200 OK", html, mapSitePage("Frame", "<p>frame</p>"));
    if (path == "/with-frame") {
        const QByteArray frame = address(QStringLiteral("localhost"), QStringLiteral("/frame")).toUtf8();
        return mapSiteResponse("200 OK", html, mapSitePage("Map with frame", "<iframe src=\"" + frame + "\"></iframe>"));
    }
    if (path == "/redirect-away") {
        const QByteArray target = address(QStringLiteral("localhost"), QStringLiteral("/other")).toUtf8();
        return mapSiteResponse("302 Found", "Location: " + target + "\r\n", QByteArray());
    }
    if (path == "/download")
        return mapSiteResponse("200 OK",
                               "Content-Type: application/octet-stream\r\n"
                               "Content-Disposition: attachment; filename=\"map-tiles.bin\"\r\n",
                               QByteArray(4096, 'x'));
    if (path == "/dragged")
        return mapSiteResponse("204 No Content", QByteArray(), QByteArray());
    if (path == "/broken")
        return QByteArray();
    return mapSiteResponse("404 Not Found", html, mapSitePage("Not found", "<p>not found</p>"));
}

} // namespace kivora::test
