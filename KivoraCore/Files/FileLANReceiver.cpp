/*
 * Owns the receiver's thread and hands work to the queue object living on it, so callers never
 * touch its sockets themselves.
 */
#include "KivoraCore/Files/FileLANReceiver.h"

#include "KivoraCore/Files/FileReceiverQueue.h"

namespace kivora {

FileLANReceiver::FileLANReceiver(QString base, Changed changed, Failed failed, Announcer announcer)
    : m_queue(new FileReceiverQueue(std::move(base), std::move(changed), std::move(failed), std::move(announcer)))
{
    m_thread.setObjectName(QStringLiteral("Kivora.file-receiver"));
    m_queue->moveToThread(&m_thread);
    m_thread.start(QThread::LowPriority);
}

FileLANReceiver::~FileLANReceiver()
{
    // Deletes the queue on its own thread, where its sockets and timers live, and blocks until
    // that is done. The event loop must still run for this, so `quit` comes after.
    QMetaObject::invokeMethod(m_queue, [queue = m_queue] { delete queue; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void FileLANReceiver::update(std::optional<QUuid> installation, QList<FileRecipient> recipients, Ready onReady)
{
    QMetaObject::invokeMethod(m_queue, [queue = m_queue, installation, recipients = std::move(recipients),
                                        onReady = std::move(onReady)] { queue->update(installation, recipients, onReady); });
}

} // namespace kivora
