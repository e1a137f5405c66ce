#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslServer>
#include <QString>
#include <QTemporaryDir>

#include <functional>

class QSslSocket;

namespace kivora::test {

/// One request the stub received.
struct AIStubRequest {
    QByteArray method;
    QByteArray path;
    /// Header names in lower case.
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;
};

/// How the stub answers one request.
struct AIStubAnswer {
    /// trickle: the head at once, then the body one byte a second.
    enum class Delivery { whole, cutShort, never, trickle };
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    Delivery delivery = Delivery::whole;
};

/// A stand-in for the AI services on 127.0.0.1 over HTTPS, with a certificate made for the
/// test by a private authority. It records every request and answers with what `answer`
/// gives; every answer closes its connection. `caFile()` is the authority to trust:
/// `trustInProcess()` adds it to this process's TLS defaults, node reads it through
/// NODE_EXTRA_CA_CERTS.
class AIServiceStub : public QObject {
    Q_OBJECT

public:
    AIServiceStub();
    ~AIServiceStub() override;

    /// Makes the certificates and listens; false with `error` set when a step fails.
    bool start(QString *error);
    void trustInProcess();
    /// start() and trustInProcess().
    bool startTrusted(QString *error);

    quint16 port() const { return m_server.serverPort(); }
    QString address(const QString &path = QString()) const;
    QString caFile() const { return m_certificates.path() + QStringLiteral("/ca.pem"); }

    std::function<AIStubAnswer(const AIStubRequest &)> answer;
    const QList<AIStubRequest> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    /// A chat-completions answer with `text` and token counts.
    static QByteArray chatReply(const QString &text, qint64 input = 10, qint64 output = 20);
    /// A messages answer with `text` as its one text block and token counts.
    static QByteArray messagesReply(const QString &text, qint64 input = 10, qint64 output = 20);

private:
    void serve(QSslSocket *socket);
    void respond(QSslSocket *socket, const AIStubRequest &request);

    QTemporaryDir m_certificates;
    QSslServer m_server;
    QList<AIStubRequest> m_requests;
    QList<QSslCertificate> m_previousAuthorities;
    bool m_trusted = false;
};

} // namespace kivora::test
