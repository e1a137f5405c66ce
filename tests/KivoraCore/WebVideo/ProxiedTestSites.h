#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>

namespace kivora::test {

/// Web sites played on 127.0.0.1 (the short-video service, sites with icons): an HTTP
/// proxy that accepts every CONNECT, then answers as the named host over TLS with a certificate for the sites'
/// names, signed by an authority of the test. A client that sends its requests through
/// this proxy and trusts the authority reaches the sites without any other address.
class ProxiedTestSites : public QTcpServer {
    Q_OBJECT

public:
    /// Makes the certificates; false with `error` set when that fails.
    bool prepare(const QStringList &names, QString *error);
    /// The authority that signed the server certificate.
    QSslCertificate authority() const;

    /// Answers a GET of `path` on `host` with the raw HTTP response `response`; other
    /// requests get 404.
    void answer(const QByteArray &host, const QByteArray &path, const QByteArray &response)
    {
        m_answers.insert(host + path, response);
    }
    /// "host/path" of every request received, in order.
    const QList<QByteArray> &requests() const { return m_requests; }

    static QByteArray redirect(const QByteArray &location);
    static QByteArray json(const QByteArray &status, const QByteArray &body);
    static QByteArray file(const QByteArray &contentType, const QByteArray &body);

protected:
    void incomingConnection(qintptr handle) override;

private:
    QTemporaryDir m_certificates;
    QSslConfiguration m_tls;
    QHash<QByteArray, QByteArray> m_answers;
    QList<QByteArray> m_requests;
};

} // namespace kivora::test
