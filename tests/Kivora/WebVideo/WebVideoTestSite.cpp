/*
 * Runs a small HTTPS site on the loopback interface from a table of fixed pages and records the
 * requests it gets. Call prepare first, which makes the certificates, has them trusted in the
 * given home and connects the server, then listen, and then resolverRules, which needs the chosen
 * port. Each connection is read by serve, answered once through answer and closed. Helpers build
 * HTML pages and generate a test clip with ffmpeg.
 */
#include "tests/Kivora/WebVideo/WebVideoTestSite.h"

#include "tests/support/LoopbackCertificates.h"

#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QProcess>
#include <QRegularExpression>
#include <QSslSocket>

namespace kivora::test {

namespace {

// Waits up to 60 seconds and succeeds only on a normal exit with code 0. The output channels are
// merged so that the error text holds whatever the tool printed; error is left alone on success.
bool runWebSiteTool(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = program + QStringLiteral(" failed: ") + process.errorString() + QLatin1Char(' ')
               + QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

// headers must be empty or end with a line break, because Content-Length follows directly.
// no-store keeps clients from reusing a stored copy, so a repeated load comes back to the server.
QByteArray webSiteResponse(const QByteArray &status, const QByteArray &headers, const QByteArray &body)
{
    return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + QByteArray::number(body.size())
         + "\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n" + body;
}

} // namespace

// Both parts are inserted as they are, so body may hold markup, and text must be UTF-8 to match
// the declared charset.
QByteArray WebVideoTestSite::html(const QByteArray &title, const QByteArray &body)
{
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>" + body
         + "</body></html>";
}

// Returns the WebM bytes that ffmpeg writes to its standard output, or an empty array on a failure
// or after five minutes. The channels stay separate here, since error text mixed in would spoil
// the video.
QByteArray WebVideoTestSite::testClip(int seconds, const QString &size, int rate, const QString &bitrate)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                  QStringLiteral("-i"), QStringLiteral("testsrc=size=%1:rate=%2").arg(size).arg(rate),
                  QStringLiteral("-t"), QString::number(seconds), QStringLiteral("-c:v"), QStringLiteral("libvpx"),
                  QStringLiteral("-b:v"), bitrate, QStringLiteral("-deadline"), QStringLiteral("realtime"),
                  QStringLiteral("-cpu-used"), QStringLiteral("8"), QStringLiteral("-f"), QStringLiteral("webm"),
                  QStringLiteral("pipe:1")});
    if (!ffmpeg.waitForFinished(300'000) || ffmpeg.exitCode() != 0)
        return {};
    return ffmpeg.readAllStandardOutput();
}

bool WebVideoTestSite::prepare(const QString &home, const QStringList &names, QString *error)
{
    if (!m_certificates.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    // The trailing slash is needed: trustInHome appends the file name directly.
    const QString dir = m_certificates.path() + QLatin1Char('/');
    // The order matters, as trusting and using the certificates both read what the first step
    // made. The chain ends at the first failure.
    if (!makeLoopbackCertificates(dir, QStringLiteral("Kivora web video test authority"), error, names)
        || !trustInHome(home, dir, error) || !useLoopbackCertificate(m_server, dir, error))
        return false;
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // Takes connections until the queue is empty, so several that are waiting are all served.
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            serve(qobject_cast<QSslSocket *>(socket));
    });
    return true;
}

// Chromium on Linux looks for user certificates in this folder under the home. The database has to
// be created with -N before -A can add the authority, and "C,," trusts it for issuing server
// certificates. The empty password avoids a prompt.
bool WebVideoTestSite::trustInHome(const QString &home, const QString &dir, QString *error)
{
    const QString nssDatabase = home + QStringLiteral("/.pki/nssdb");
    if (!QDir().mkpath(nssDatabase)) {
        *error = QStringLiteral("cannot make ") + nssDatabase;
        return false;
    }
    const QString database = QStringLiteral("sql:") + nssDatabase;
    return runWebSiteTool(QStringLiteral("certutil"),
                          {QStringLiteral("-N"), QStringLiteral("-d"), database, QStringLiteral("--empty-password")}, error)
        && runWebSiteTool(QStringLiteral("certutil"),
                          {QStringLiteral("-A"), QStringLiteral("-d"), database, QStringLiteral("-n"),
                           QStringLiteral("Kivora web video test authority"), QStringLiteral("-t"), QStringLiteral("C,,"),
                           QStringLiteral("-i"), dir + QStringLiteral("ca.pem")},
                          error);
}

// Gives a null certificate when the file cannot be opened, for example before prepare.
QSslCertificate WebVideoTestSite::authority() const
{
    QFile file(m_certificates.path() + QStringLiteral("/ca.pem"));
    return file.open(QIODevice::ReadOnly) ? QSslCertificate(file.readAll()) : QSslCertificate();
}

bool WebVideoTestSite::listen()
{
    // Port 0 lets the system pick a free port, so test runs side by side do not collide.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

// Sends each name to the loopback address at the server's port, with the rules joined by commas in
// the form of Chromium's host resolver rules. No names give an empty array.
QByteArray WebVideoTestSite::resolverRules(const QStringList &names) const
{
    QStringList rules;
    for (const QString &name : names)
        rules.append(QStringLiteral("MAP %1 127.0.0.1:%2").arg(name).arg(port()));
    return rules.join(QStringLiteral(", ")).toLatin1();
}

void WebVideoTestSite::serve(QSslSocket *socket)
{
    socket->setParent(this);
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::readyRead, socket, [this, socket] {
        // A request may arrive in pieces, so the bytes are kept on the socket until the blank line
        // that ends the headers is there.
        const QByteArray pending = socket->property("webSiteBuffer").toByteArray() + socket->readAll();
        socket->setProperty("webSiteBuffer", pending);
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = pending.left(end).split('\n');
        // "GET /clip HTTP/1.1" gives "/clip". A query stays part of the path, and value() yields
        // an empty path for a malformed line instead of failing.
        WebVideoSiteRequest request{lines.value(0).trimmed().split(' ').value(1), {}, {}};
        QByteArray range;
        for (const QByteArray &line : lines) {
            // Header names ignore case, so the lowered copy is used for matching and the value is
            // cut from the original line. The numbers 5, 16 and 6 are the lengths of the names
            // with their colons.
            const QByteArray lower = line.toLower();
            if (lower.startsWith("host:"))
                request.host = line.mid(5).trimmed();
            else if (lower.startsWith("accept-language:"))
                request.acceptLanguage = line.mid(16).trimmed();
            else if (lower.startsWith("range:"))
                range = line.mid(6).trimmed();
        }
        // Recorded before the lookup, so requests for unknown paths appear too.
        m_requests.append(request);
        socket->write(answer(request.path, range));
        // Closes after the written bytes have gone out; the disconnected signal then deletes the
        // socket.
        socket->disconnectFromHost();
    });
}

// Without a range, or with a form the pattern does not match, such as "bytes=-500", the page is
// sent whole with its own status.
QByteArray WebVideoTestSite::answer(const QByteArray &path, const QByteArray &range) const
{
    const auto found = m_pages.constFind(path);
    if (found == m_pages.constEnd())
        return webSiteResponse("404 Not Found", "Content-Type: text/html\r\n", "<title>Not found</title>");
    const Page &page = *found;
    const QByteArray headers = "Content-Type: " + page.contentType + "\r\nAccept-Ranges: bytes\r\n" + page.headers;
    static const QRegularExpression bytes(QStringLiteral("^bytes=(\\d+)-(\\d*)$"));
    const QRegularExpressionMatch match = bytes.match(QString::fromLatin1(range));
    if (!match.hasMatch() || page.body.isEmpty())
        return webSiteResponse(page.status, headers, page.body);
    const qint64 first = match.captured(1).toLongLong();
    // For a body of 1000 bytes, "bytes=900-" gives 900 to 999, and "bytes=990-2000" is cut to 990
    // to 999. "bytes=1000-" starts after the last byte 999 and gets the 416 answer.
    const qint64 last = match.captured(2).isEmpty() ? page.body.size() - 1
                                                    : std::min<qint64>(match.captured(2).toLongLong(), page.body.size() - 1);
    if (first > last)
        return webSiteResponse("416 Range Not Satisfiable", headers, QByteArray());
    const QByteArray contentRange = "Content-Range: bytes " + QByteArray::number(first) + '-' + QByteArray::number(last)
                                  + '/' + QByteArray::number(page.body.size()) + "\r\n";
    // Both ends are inclusive, hence the + 1: 990 to 999 is 10 bytes.
    return webSiteResponse("206 Partial Content", headers + contentRange, page.body.mid(first, last - first + 1));
}

} // namespace kivora::test
