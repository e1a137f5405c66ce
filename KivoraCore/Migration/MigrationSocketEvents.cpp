/*
 * Turns four socket signals into one deferred resume of the coroutine parked in m_waiting.
 */
#include "KivoraCore/Migration/MigrationSocketEvents.h"

#include <utility>

namespace kivora {

MigrationSocketEvents::MigrationSocketEvents(QAbstractSocket *socket)
    : QObject(socket)
{
    connect(socket, &QIODevice::readyRead, this, &MigrationSocketEvents::wake);
    connect(socket, &QIODevice::bytesWritten, this, &MigrationSocketEvents::wake);
    connect(socket, &QAbstractSocket::stateChanged, this, &MigrationSocketEvents::wake);
    connect(socket, &QAbstractSocket::errorOccurred, this, &MigrationSocketEvents::wake);
}

void MigrationSocketEvents::wake()
{
    // Signals that come while no coroutine waits are dropped, and those after the first find the
    // resume already queued.
    if (!m_waiting || m_resumeScheduled)
        return;
    m_resumeScheduled = true;
    // Resumed from the event loop, never from inside the socket's own signal.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_resumeScheduled = false;
            // Emptied before resuming, since the coroutine may await next() again inside resume()
            // and store a new handle.
            if (const std::coroutine_handle<> waiting = std::exchange(m_waiting, {}))
                waiting.resume();
        },
        Qt::QueuedConnection);
}

} // namespace kivora
