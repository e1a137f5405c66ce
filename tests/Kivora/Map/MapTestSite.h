#pragma once

#include <QByteArray>
#include <QList>
#include <QSslServer>
#include <QString>
#include <QTemporaryDir>

class QSslSocket;

namespace kivora::test {

/// One request the test site received: its path and the Host header it named.
struct MapSiteRequest {
    QByteArray path;
    QByteArray host;
};

/// A small HTTPS site on 127.0.0.1 for the map page's tests, with a certificate made for
/// the test: a private authority signs a server certificate for 127.0.0.1 and localhost,
/// and the authority is trusted only in an NSS database under a home folder made for the
/// test, where the web engine looks for trust. Every response closes its connection.
///
/// Pages: "/" (title "Map home"; reports a drag across it as "/dragged"), "/second" ("Map second"), "/other" ("Other host"),
/// "/with-frame" (a frame from https://localhost), "/frame", "/redirect-away" (302 to
/// https://localhost/other), "/download" (an attachment), "/broken" (the connection is
/// closed without an answer).
class MapTestSite : public QObject {
    Q_OBJECT

public:
    enum class Trust { InHome, Nowhere };
    /// Makes the certificates and, with Trust::InHome, the NSS database under `home` that
    /// trusts their authority; false with `error` set when a tool is missing or fails.
    bool prepare(const QString &home, QString *error, Trust trust = Trust::InHome);
    bool listen();

    quint16 port() const { return m_server.serverPort(); }
    QString address(const QString &host, const QString &path) const;
    const QList<MapSiteRequest> &requests() const { return m_requests; }
    bool received(const QByteArray &path) const;
    bool receivedFromHost(const QByteArray &hostName) const;
    void clearRequests() { m_requests.clear(); }

private:
    bool trustInHome(const QString &home, const QString &dir, QString *error);
    bool startServing(const QString &dir, QString *error);
    void serve(QSslSocket *socket);
    QByteArray answer(const QByteArray &path) const;

    QTemporaryDir m_certificates;
    QSslServer m_server;
    QList<MapSiteRequest> m_requests;
};

} // namespace kivora::test
