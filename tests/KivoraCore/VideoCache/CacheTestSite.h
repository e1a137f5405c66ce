#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTemporaryDir>
#include <QUrl>

class QSslSocket;

namespace kivora::test {

/// An HTTPS site on 127.0.0.1 for the cache's downloads, trusted only by clients given
/// `clientTls`. Each path answers with raw HTTP bytes, sent as the answer says: all at once,
/// in paced pieces, or only a first part before the server goes silent.
class CacheTestSite : public QObject {
    Q_OBJECT

public:
    struct Answer {
        QByteArray raw;
        /// Bytes sent before the server stops sending (the connection stays open); all when < 0.
        qint64 silentAfter = -1;
        /// Sent in pieces of this many bytes, one every `pieceIntervalMs`; all at once when 0.
        qint64 pieceBytes = 0;
        int pieceIntervalMs = 0;
    };

    bool start(QString *error);
    QUrl address(const QByteArray &path) const;
    /// TLS settings that trust this site's authority (and nothing else).
    QSslConfiguration clientTls() const;
    /// The authority's certificate file (PEM), for a client in another process.
    QString authorityFile() const { return m_certificates.filePath(QStringLiteral("ca.pem")); }

    void setAnswer(const QByteArray &path, const Answer &answer) { m_answers.insert(path, answer); }
    /// Paths asked for, in order.
    const QList<QByteArray> &requests() const { return m_requests; }

    /// A complete response with the body's length.
    static QByteArray response(const QByteArray &status, const QByteArray &headers, const QByteArray &body);

private:
    void serve(QSslSocket *socket);
    void send(QSslSocket *socket, const Answer &answer);

    QTemporaryDir m_certificates;
    QSslServer m_server;
    QSslCertificate m_authority;
    QHash<QByteArray, Answer> m_answers;
    QList<QByteArray> m_requests;
};

} // namespace kivora::test
