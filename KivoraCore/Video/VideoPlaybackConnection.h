#pragma once

#include "KivoraCore/Video/VideoFrameReceiver.h"
#include "KivoraCore/Video/VideoPlaybackLAN.h"
#include "KivoraCore/Video/VideoPlaybackSource.h"
#include "KivoraCore/Video/VideoReplyOpener.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QCoroTask>
#include <QDBusConnection>
#include <QFuture>
#include <QHostAddress>

#include <deque>
#include <functional>
#include <memory>
#include <utility>

namespace kivora {

/// The client end of one connection to a computer's video read service: reads follow one
/// another on it, each a sealed request and its reply. The server answers in order, so a long
/// range keeps a few requests on their way (`readAhead`). One task at a time; GUI thread.
class VideoPlaybackConnection {
public:
    /// Connects to the service at `address`:`port` (the address the service's advertised
    /// name resolved to, or a known one).
    VideoPlaybackConnection(VideoPlaybackSource source, const QHostAddress &address, quint16 port);
    /// Connects to the service the source's endpoint names, found through the Avahi daemon on
    /// `bus` (waits up to 4 seconds). When it cannot be found, the first read fails with
    /// "无法连接已缓存视频的电脑。…".
    explicit VideoPlaybackConnection(VideoPlaybackSource source,
                                     const QDBusConnection &bus = QDBusConnection::systemBus());
    ~VideoPlaybackConnection();

    const VideoPlaybackSource &source() const { return m_source; }

    /// The media size and min(size − offset, count) bytes from `offset`; count 0 asks for the
    /// size only. Waits 4 seconds for a size query, 10 for a read, then aborts the connection.
    /// PairingFailure "这台电脑上的视频已变化或暂不可播放。" for the empty reply, "视频响应与请求不符。",
    /// "视频响应长度无效。", "无法连接已缓存视频的电脑。…", a network sentence; CryptoError for a
    /// reply that does not open.
    QCoro::Task<std::pair<qint64, QByteArray>> read(qint64 offset, qint64 count);
    /// Reads [offset, end) in reads of at most 524288 bytes with up to `readWindow` requests
    /// on their way, handing each range in order to `onRange` with the media size its reply
    /// named. The replies are opened on a thread of their own while the next ones arrive.
    /// Fails as `read` does (10 seconds for each reply); a failure, also one thrown by
    /// `onRange`, closes the connection; after `cancel` no range is handed over.
    using RangeHandler = std::function<void(qint64 size, const QByteArray &bytes)>;
    QCoro::Task<void> readAhead(qint64 offset, qint64 end, RangeHandler onRange);
    /// How many requests `readAhead` keeps on their way.
    static constexpr int readWindow = 8;
    /// Closes the connection; a read in progress fails.
    void cancel();

private:
    /// Sends the request for a range without waiting for its reply.
    VideoPlaybackLAN::Request ask(qint64 offset, qint64 count);
    /// The reply to `request`, the oldest one not yet answered, checked against it.
    QCoro::Task<std::pair<qint64, QByteArray>> answer(VideoPlaybackLAN::Request request, QDeadlineTimer deadline);
    QCoro::Task<void> connected(QDeadlineTimer deadline);
    /// PairingFailure "无法连接已缓存视频的电脑。…" once `cancel` closed the connection.
    void stopIfCancelled() const;
    using OpenedReply = QFuture<std::pair<qint64, QByteArray>>;
    /// Waits for the oldest reply of `opening` to be open and hands its range to `onRange`,
    /// unless the connection was cancelled meanwhile.
    QCoro::Task<void> handOverOldest(std::deque<OpenedReply> &opening, const RangeHandler &onRange);

    VideoPlaybackSource m_source;
    /// Unbuffered: replies go from the system's socket straight into their boxes.
    std::unique_ptr<QAbstractSocket> m_socket;
    /// Takes the replies as they come, into the memory of earlier boxes, so the reading side
    /// neither copies them twice nor faults in fresh pages for each one.
    VideoFrameReceiver m_receiver{VideoPlaybackLAN::largestReplyFrame};
    /// Opens `readAhead`'s replies; started by the first one.
    std::unique_ptr<VideoReplyOpener> m_opener;
    bool m_cancelled = false;
};

} // namespace kivora
