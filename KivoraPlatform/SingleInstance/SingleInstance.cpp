/*
 * Decides by a file lock whether this start becomes the running instance or passes its arguments
 * to the one that holds the lock. The winner keeps the lock for as long as it listens, so a socket
 * file found while holding it can be replaced. The loser connects, sends one framed message and
 * blocks until the acknowledgement byte or the deadline. On the listening side, connections are
 * checked for their user before an InstanceConnection reads from them.
 */
#include "KivoraPlatform/SingleInstance/SingleInstance.h"

#include "KivoraPlatform/Files/FileError.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "KivoraPlatform/SingleInstance/InstanceConnection.h"
#include "KivoraPlatform/SingleInstance/InstanceMessage.h"
#include "KivoraPlatform/SingleInstance/SingleInstanceLogging.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

KIVORA_LOGGING_CATEGORY(lcSingleInstance, "SingleInstance")

namespace kivora {

namespace {

constexpr int connectRetryMs = 50;

// Asks the kernel for the credentials of the connecting process instead of relying on anything it
// sends. If they cannot be read, the peer counts as another user.
bool peerIsThisUser(const QLocalSocket &socket)
{
    ucred peer {};
    socklen_t length = sizeof peer;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
        return false;
    return peer.uid == ::geteuid();
}

int remainingMs(const QDeadlineTimer &deadline)
{
    // Kept from going below zero because the socket's waitFor functions take -1 as "no time
    // limit".
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

// Sends `message` over a connected socket and waits for the acknowledgement.
bool deliver(QLocalSocket &socket, const QByteArray &message, const QDeadlineTimer &deadline)
{
    socket.write(message);
    // One wait may write only part of the message, so it repeats until the buffer is empty. The
    // waits share one deadline, so several short writes cannot stretch the timeout.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(remainingMs(deadline)))
            return false;
    }
    if (!socket.waitForReadyRead(remainingMs(deadline)))
        return false;
    // A peer that closes without answering, as InstanceConnection does with a message it drops,
    // makes the wait above fail, so the sender reports failure instead of a hand-off.
    return socket.read(1) == QByteArray(1, InstanceMessage::acknowledgement);
}

} // namespace

QString SingleInstance::defaultServerPath()
{
    const QString folder = AppPaths::isIsolated() ? AppPaths::privateTempDir()
                                                  : QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // The user id keeps the names of different users apart: user 1000 gets "kivora-instance-1000".
    return folder + QStringLiteral("/kivora-instance-%1").arg(::getuid());
}

SingleInstance::SingleInstance(QString serverPath, QObject *parent)
    : QObject(parent), m_serverPath(std::move(serverPath))
{
}

SingleInstance::~SingleInstance()
{
    // Left to QObject, the child server would be destroyed only after the members, m_lock among
    // them, and could then remove the socket of a start that had taken over in between.
    if (m_server)
        m_server->close(); // removes the socket file while the lock is still held
}

SingleInstance::StartResult SingleInstance::start(const QStringList &arguments, std::chrono::milliseconds timeout)
{
    // A repeated call on the running instance changes nothing and does not try for its own lock
    // again.
    if (m_server)
        return StartResult::Listening;
    try {
        m_lock = FileLock::tryLock(m_serverPath + QStringLiteral(".lock"));
    } catch (const FileError &error) {
        return fail(error.message());
    }
    return m_lock ? listen() : handOff(arguments, timeout);
}

SingleInstance::StartResult SingleInstance::listen()
{
    // Holding the lock means no instance is alive: whatever socket is there is stale.
    QLocalServer::removeServer(m_serverPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverPath)) {
        // Copied before the server that holds it is deleted.
        const QString error = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        // Gives the lock up again, so that later starts do not find it taken by a process that is
        // not listening.
        m_lock.reset();
        return fail(error);
    }
    ::chmod(QFile::encodeName(m_serverPath).constData(), S_IRUSR | S_IWUSR);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return StartResult::Listening;
}

SingleInstance::StartResult SingleInstance::handOff(const QStringList &arguments, std::chrono::milliseconds timeout)
{
    const QByteArray message = InstanceMessage::frame(arguments);
    // Checked against the same cap the receiver applies, before connecting: a payload of 65536
    // bytes passes, one of 65537 fails here with a clear message.
    if (message.size() - InstanceMessage::headerSize > qsizetype(InstanceMessage::maximumPayloadSize))
        return fail(tr("The arguments are too long to hand to the running instance"));
    const QDeadlineTimer deadline(timeout);
    // The running instance may hold the lock a moment before it listens.
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(m_serverPath);
        // Only connecting is retried. Once connected, a failed delivery ends the hand-off, so the
        // message is not sent a second time.
        if (socket.waitForConnected(remainingMs(deadline)))
            return deliver(socket, message, deadline)
                ? StartResult::HandedOff
                : fail(tr("The running instance did not take the arguments: %1").arg(socket.errorString()));
        // Tested after the attempt, so even a timeout of 0 tries to connect once.
        if (deadline.hasExpired())
            return fail(tr("The running instance does not answer at %1: %2").arg(m_serverPath, socket.errorString()));
        QThread::msleep(connectRetryMs);
    }
}

SingleInstance::StartResult SingleInstance::fail(const QString &error)
{
    m_error = error;
    qCWarning(lcSingleInstance).noquote() << error;
    return StartResult::Failed;
}

void SingleInstance::acceptConnections()
{
    // Several connections may be queued by the time this runs, so the queue is emptied.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!peerIsThisUser(*socket)) {
            qCWarning(lcSingleInstance) << "Refused a connection from another user";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto *connection = new InstanceConnection(socket, this);
        connect(connection, &InstanceConnection::received, this, &SingleInstance::activationRequested);
    }
}

} // namespace kivora
