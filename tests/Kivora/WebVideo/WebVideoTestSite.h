#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslServer>
#include <QString>
#include <QTemporaryDir>

class QSslSocket;

namespace kivora::test {

/// One request the test site received.
struct WebVideoSiteRequest {
    QByteArray path;
    QByteArray host;
    QByteArray acceptLanguage;
};

/// An HTTPS site on 127.0.0.1 standing in for video web sites under their own names: a
/// private authority signs a certificate for the names, which only an NSS database in the
/// test's home trusts, and the web engine is told to resolve the names to this server.
/// Pages are set by the test; byte ranges of a page are served for media. Every response
/// closes its connection.
class WebVideoTestSite : public QObject {
    Q_OBJECT

public:
    struct Page {
        QByteArray status = "200 OK";
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray headers;
        QByteArray body;
    };

    /// A page of the site: an HTML document with `title` and `body`.
    static QByteArray html(const QByteArray &title, const QByteArray &body);
    /// `seconds` of the test pattern as a WebM video of `size` ("160x120") at `rate` frames a
    /// second and `bitrate` ("100k"), made with ffmpeg; empty when ffmpeg fails.
    static QByteArray testClip(int seconds, const QString &size, int rate, const QString &bitrate);

    bool prepare(const QString &home, const QStringList &names, QString *error);
    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    /// The web engine's resolver rules that send each name to this server.
    QByteArray resolverRules(const QStringList &names) const;

    /// The authority that signed the site's certificate.
    QSslCertificate authority() const;

    void setPage(const QByteArray &path, const Page &page) { m_pages.insert(path, page); }
    QList<WebVideoSiteRequest> requests() const { return m_requests; }

private:
    bool trustInHome(const QString &home, const QString &dir, QString *error);
    void serve(QSslSocket *socket);
    QByteArray answer(const QByteArray &path, const QByteArray &range) const;

    QTemporaryDir m_certificates;
    QSslServer m_server;
    QHash<QByteArray, Page> m_pages;
    QList<WebVideoSiteRequest> m_requests;
};

} // namespace kivora::test
