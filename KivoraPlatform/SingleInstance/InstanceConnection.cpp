/*
 * Takes in one length-prefixed message from a local socket without blocking, then closes the
 * socket and schedules its own deletion. onReadyRead runs through two phases over the same buffer,
 * first the header and then the payload, with m_payloadSize below zero marking the first. A good
 * payload ends in deliver, while a bad or late one ends in drop; both go through finish, which may
 * run only once.
 */
#include "KivoraPlatform/SingleInstance/InstanceConnection.h"

#include "KivoraPlatform/SingleInstance/InstanceMessage.h"
#include "KivoraPlatform/SingleInstance/SingleInstanceLogging.h"

#include <QLocalSocket>
#include <QTimer>

namespace kivora {

namespace {

// Limits the whole message, not the gap between pieces: the constructor starts the timer once and
// arriving bytes do not restart it.
constexpr int messageTimeoutMs = 5000;

} // namespace

InstanceConnection::InstanceConnection(QLocalSocket *socket, QObject *parent)
    : QObject(parent), m_socket(socket), m_deadline(new QTimer(this))
{
    m_socket->setParent(this);
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] { drop("it did not arrive in time"); });
    connect(m_socket, &QLocalSocket::readyRead, this, &InstanceConnection::onReadyRead);
    connect(m_socket, &QLocalSocket::disconnected, this, &InstanceConnection::finish);
    m_deadline->start(messageTimeoutMs);
    onReadyRead(); // bytes may have come with the connection
}

void InstanceConnection::onReadyRead()
{
    if (m_finished)
        return;
    // Never read past the announced message, so the buffer stays within the cap.
    const qint64 wanted = m_payloadSize < 0 ? InstanceMessage::headerSize - m_buffer.size()
                                            : m_payloadSize - m_buffer.size();
    m_buffer += m_socket->read(wanted);
    if (m_payloadSize < 0 && m_buffer.size() == InstanceMessage::headerSize && !readHeader())
        return;
    // An announced length of 0 is complete at once; the empty buffer then fails to parse and the
    // message is dropped.
    if (m_payloadSize >= 0 && m_buffer.size() == m_payloadSize)
        return deliver();
    // Header and payload may arrive together, and no further readyRead need follow for bytes
    // already waiting, so the payload phase starts here.
    if (m_socket->bytesAvailable() > 0)
        onReadyRead();
}

bool InstanceConnection::readHeader()
{
    const quint32 size = InstanceMessage::payloadSize(m_buffer);
    if (size > InstanceMessage::maximumPayloadSize) {
        drop("it is larger than allowed");
        return false;
    }
    m_payloadSize = size;
    m_buffer.clear();
    return true;
}

void InstanceConnection::deliver()
{
    const std::optional<QStringList> arguments = InstanceMessage::parsePayload(m_buffer);
    if (!arguments)
        return drop("it is not a list of texts");
    m_socket->write(QByteArray(1, InstanceMessage::acknowledgement));
    m_socket->flush();
    finish();
    emit received(*arguments);
}

void InstanceConnection::drop(const char *reason)
{
    qCWarning(lcSingleInstance) << "Ignored a message from another start because" << reason;
    m_socket->abort();
    finish();
}

void InstanceConnection::finish()
{
    if (m_finished)
        return;
    // Set before the socket is closed, because closing can emit disconnected, which calls this
    // method again.
    m_finished = true;
    m_deadline->stop();
    m_socket->disconnectFromServer();
    deleteLater();
}

} // namespace kivora
