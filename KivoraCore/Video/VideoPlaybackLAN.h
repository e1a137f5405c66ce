#pragma once

#include "KivoraCore/Video/VideoFrameReceiver.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QFuture>
#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <optional>
#include <utility>

/// The local-network video read protocol: frames of a 4-byte big-endian length and an
/// AES-GCM box under the family's playback key, a request per frame and one reply to it.
namespace kivora::VideoPlaybackLAN {

inline constexpr qint64 largestRead = 524288;
inline constexpr qint64 smallestFrame = 28;
inline constexpr qint64 largestRequestFrame = 2048;
/// 8 size bytes, the largest read and the box's own 28 bytes.
inline constexpr qint64 largestReplyFrame = 8 + largestRead + 28;
inline constexpr char serviceType[] = "_kivora-video._tcp";

/// One request: a range of one cached copy of one video, for one family and serving device.
struct Request {
    QUuid family;
    QUuid device;
    QUuid video;
    QUuid version;
    qint64 offset = 0;
    qint64 count = 0;
    /// Fresh for every request; binds the reply to it.
    QUuid nonce;

    bool operator==(const Request &) const = default;

    static Request fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

/// The associated data of request boxes.
QString requestContext();
/// The associated data of the reply to the request with `nonce`.
QString replyContext(const QUuid &nonce);

/// The media size and the range of `plaintext`, the opened reply to `request`. PairingFailure
/// "这台电脑上的视频已变化或暂不可播放。" for the empty reply, "视频响应与请求不符。" for a reply
/// whose size or length does not fit the request.
std::pair<qint64, QByteArray> checkedReply(QByteArray plaintext, const Request &request);
/// "无法连接已缓存视频的电脑。…": the peer closed, or the connection was closed here.
QString unreachableSentence();
/// Resumes when the socket has news (bytes, a state change, an error, its end), when
/// `besides` finished, or at the deadline.
QCoro::Task<void> socketNews(QAbstractSocket *socket, QDeadlineTimer deadline,
                             std::optional<QFuture<void>> besides = std::nullopt);
/// Exactly `count` bytes from `socket`, waiting at most until `deadline`. PairingFailure
/// "无法连接已缓存视频的电脑。…" when the peer closed first; a sentence for a network error or
/// the time-out (which aborts the connection).
QCoro::Task<QByteArray> receive(QPointer<QAbstractSocket> socket, qint64 count, QDeadlineTimer deadline);
/// The next frame's box through `receiver`, which keeps what arrived of it in between, as soon
/// as the whole frame came (also after the peer closed); none when `besides` finished first.
/// PairingFailure "视频响应长度无效。" for a length outside the receiver's bounds, tested
/// before the body is read; otherwise fails as `receive` does. `receiver` must outlive the task.
QCoro::Task<std::optional<QByteArray>> receiveFrameUnless(QPointer<QAbstractSocket> socket, VideoFrameReceiver &receiver,
                                                          QDeadlineTimer deadline,
                                                          std::optional<QFuture<void>> besides = std::nullopt);
/// One frame's box, of 28 … `limit` bytes; fails as `receiveFrameUnless` does.
QCoro::Task<QByteArray> receiveFrame(QPointer<QAbstractSocket> socket, qint64 limit, QDeadlineTimer deadline);
/// Writes one frame: the box's length, then the box.
void send(const QByteArray &box, QAbstractSocket &socket);

} // namespace kivora::VideoPlaybackLAN
