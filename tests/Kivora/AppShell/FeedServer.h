#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QUrl>

namespace kivora::test {

/// A tiny HTTP server on 127.0.0.1 that answers every GET with one configured response.
/// Qt Quick tests see one as the singleton `KivoraTest.FeedServer`.
class FeedServer : public QObject {
    Q_OBJECT

public:
    FeedServer();

    bool isListening() const { return m_server.isListening(); }
    /// http://127.0.0.1:<port><path>
    Q_INVOKABLE QUrl url(const QString &path = QStringLiteral("/feed.json")) const;

    void respond(int status, const QByteArray &body) { m_status = status, m_body = body; }
    /// Accept connections but never answer (for timeouts).
    void stayQuiet() { m_quiet = true; }
    /// Read each request, then close the connection without an answer.
    void hangUp() { m_hangUp = true; }
    Q_INVOKABLE int requests() const { return m_requests; }
    QByteArray lastRequestPath() const { return m_lastPath; }

private:
    void serve(QTcpSocket *socket);

    QTcpServer m_server;
    int m_status = 200;
    QByteArray m_body;
    bool m_quiet = false;
    bool m_hangUp = false;
    int m_requests = 0;
    QByteArray m_lastPath;
};

/// A feed document listing the given versions, each with a page on `host`.
QByteArray feedListing(const QStringList &versions, const QString &pageBase = QStringLiteral("http://127.0.0.1/download/"));

} // namespace kivora::test
