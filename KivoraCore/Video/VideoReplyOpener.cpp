#include "KivoraCore/Video/VideoReplyOpener.h"

#include "KivoraCore/Files/FileTransferWire.h"
#include "KivoraCore/Video/VideoPlaybackLAN.h"

#include <exception>
#include <pthread.h>
#include <utility>

namespace kivora {

VideoReplyOpener::VideoReplyOpener(QByteArray key)
    : m_key(std::move(key))
{
    m_thread = std::thread([this] { run(); });
}

VideoReplyOpener::~VideoReplyOpener()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_work.notify_one();
    m_thread.join();
    // A promise dropped unfinished cancels its future.
    m_queue.clear();
}

QFuture<std::pair<qint64, QByteArray>> VideoReplyOpener::open(QByteArray box, const VideoPlaybackLAN::Request &request)
{
    Sealed sealed{std::move(box), request, QPromise<std::pair<qint64, QByteArray>>()};
    QFuture<std::pair<qint64, QByteArray>> future = sealed.opened.future();
    sealed.opened.start();
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(sealed));
    }
    m_work.notify_one();
    return future;
}

void VideoReplyOpener::run()
{
    // Thread names hold at most 15 characters.
    ::pthread_setname_np(::pthread_self(), "Kivora.replies");
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping)
            return;
        Sealed sealed = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        try {
            // Opened into an array of this thread, which no one else holds yet: cutting its
            // front moves its start, and the box goes back to the reading side untouched.
            QByteArray plaintext =
                FileTransferWire::open(sealed.box, VideoPlaybackLAN::replyContext(sealed.request.nonce), m_key);
            sealed.box = QByteArray();
            sealed.opened.addResult(VideoPlaybackLAN::checkedReply(std::move(plaintext), sealed.request));
        } catch (...) {
            sealed.box = QByteArray();
            sealed.opened.setException(std::current_exception());
        }
        sealed.opened.finish();
        lock.lock();
    }
}

} // namespace kivora
