#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

class QLocalSocket;
class QTimer;

namespace kivora {

/// One second start talking to the running instance: reads its message (see
/// InstanceMessage) without blocking, acknowledges it and closes. A message announcing
/// more than the allowed size, one that does not parse, or one not complete within a
/// few seconds is dropped and the connection closed unanswered. Deletes itself (and
/// the socket it was given) when done.
class InstanceConnection : public QObject {
    Q_OBJECT

public:
    InstanceConnection(QLocalSocket *socket, QObject *parent);

signals:
    void received(const QStringList &arguments);

private:
    void onReadyRead();
    bool readHeader();
    void deliver();
    void drop(const char *reason);
    void finish();

    QLocalSocket *m_socket;
    QTimer *m_deadline;
    QByteArray m_buffer;
    qint64 m_payloadSize = -1;
    bool m_finished = false;
};

} // namespace kivora
