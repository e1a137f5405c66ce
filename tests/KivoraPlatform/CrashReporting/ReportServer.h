#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QUrl>

namespace kivora::test {

/// An HTTP endpoint on 127.0.0.1 that keeps the body of every POST it receives and answers
/// each with `status`.
class ReportServer : public QObject {
    Q_OBJECT

public:
    explicit ReportServer(QObject *parent = nullptr);

    QUrl url() const;
    /// Bodies of the requests received so far, in order.
    const QList<QByteArray> &bodies() const { return m_bodies; }
    /// Request lines and headers ("POST /events HTTP/1.1\r\n..."), in order.
    const QList<QByteArray> &heads() const { return m_heads; }
    void setStatus(int status) { m_status = status; }

private:
    void serve(QTcpSocket *socket);

    QTcpServer m_server;
    QList<QByteArray> m_bodies;
    QList<QByteArray> m_heads;
    int m_status = 200;
};

} // namespace kivora::test
