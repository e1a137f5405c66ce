#pragma once

#include "KivoraCore/Video/VideoPlaybackLAN.h"

#include <QByteArray>
#include <QFuture>
#include <QPromise>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace kivora {

/// Opens the sealed replies of local-network video reads on a thread of its own, one after
/// another in the order they were handed over, so that the reading side receives the next
/// reply from its socket while the last one is opened. Not the global thread pool: on a
/// computer that serves and plays at once the service's reads and seals fill that pool.
/// `open` belongs to one thread; the futures finish on the opener's thread.
class VideoReplyOpener {
public:
    /// Opens under the 32-byte playback `key`.
    explicit VideoReplyOpener(QByteArray key);
    /// Drops the boxes not yet opened (their futures are cancelled) and waits for the one
    /// being opened.
    ~VideoReplyOpener();
    VideoReplyOpener(const VideoReplyOpener &) = delete;
    VideoReplyOpener &operator=(const VideoReplyOpener &) = delete;

    /// Starts opening `box`, the box of the reply to `request`; the opener only reads it and
    /// lets it go before the future finishes, so the caller may receive into its memory
    /// again once no one else holds it (`QByteArray::isDetached`). The future gives the media
    /// size and the range (`VideoPlaybackLAN::checkedReply`), or what opening or checking
    /// threw: CryptoError for a box that does not open, PairingFailure for a reply that does
    /// not fit the request.
    QFuture<std::pair<qint64, QByteArray>> open(QByteArray box, const VideoPlaybackLAN::Request &request);

private:
    struct Sealed {
        QByteArray box;
        VideoPlaybackLAN::Request request;
        QPromise<std::pair<qint64, QByteArray>> opened;
    };

    void run();

    const QByteArray m_key;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::deque<Sealed> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace kivora
