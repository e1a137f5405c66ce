#pragma once

#include "KivoraCore/Video/VideoPlaybackConnection.h"
#include "KivoraCore/Video/VideoPlaybackSource.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace kivora {

/// What a player learns of the whole resource before it reads bytes.
struct VideoContentInformation {
    /// "public.mpeg-4".
    QString contentType;
    qint64 contentLength = 0;
    bool byteRangeAccessSupported = false;

    bool operator==(const VideoContentInformation &) const = default;
};

/// One loading request of a player: whether it wants the content information, which bytes it
/// wants, and where the answer goes. The asset fills `contentInformation`, hands bytes to
/// `respond` (which moves `currentOffset` on) and ends the request with `finish`.
struct VideoLoadingRequest {
    struct DataRequest {
        qint64 requestedOffset = 0;
        qint64 requestedLength = 0;
        /// Everything from the offset to the end, whatever the length says.
        bool requestsAllDataToEndOfResource = false;
        /// Where the next byte handed over belongs; ahead of the offset when a part was delivered.
        qint64 currentOffset = 0;
    };

    bool wantsContentInformation = false;
    std::optional<DataRequest> dataRequest;
    std::optional<VideoContentInformation> contentInformation;
    /// Called with each range as soon as it arrives.
    std::function<void(const QByteArray &bytes)> onData;
    /// Called once when the request ends: none on success, else the failure's sentence.
    std::function<void(const std::optional<QString> &failure)> onFinished;

    void respond(const QByteArray &bytes);
    void finish(const std::optional<QString> &failure = std::nullopt);
    bool isFinished() const { return m_finished; }

private:
    bool m_finished = false;
};

/// Lets a player read a video that another computer of the family holds in its video cache
/// as if it were an ordinary MPEG-4 file at "kivora-video://vault/<version>.mp4": each loading
/// request is answered with ranges fetched over the local-network video read protocol, one
/// connection per request, in reads of at most 524288 bytes (a few on their way at once)
/// handed over as they arrive.
/// Nothing of the video is written to disk. GUI thread.
class VideoPlaybackAsset : public QObject {
    Q_OBJECT

public:
    /// Opens a new connection to the source's service (its advertised name resolved, or a
    /// known address in tests).
    using Connector = std::function<std::unique_ptr<VideoPlaybackConnection>(const VideoPlaybackSource &source)>;

    VideoPlaybackAsset(VideoPlaybackSource source, Connector connect, QObject *parent = nullptr);
    ~VideoPlaybackAsset() override;

    static QUrl addressOf(const VideoPlaybackSource &source);
    /// "kivora-video://vault/" + the version as upper-case UUID text + ".mp4".
    QUrl url() const { return addressOf(m_source); }
    const VideoPlaybackSource &source() const { return m_source; }

    /// Whether the video can be read: one size query over a connection of its own. Throws the
    /// read's failure.
    static QCoro::Task<void> probe(VideoPlaybackSource source, Connector connect);

    /// Starts answering `request` and returns its identity; always waits (the player is
    /// answered through the request). Nothing starts after `cancel`.
    quint64 startLoading(std::shared_ptr<VideoLoadingRequest> request);
    /// Stops answering the request: its reads end, its connection closes, and it gets no answer.
    void cancelLoading(quint64 identity);
    /// Detaches the asset: cancels every running request; no further request is answered.
    void cancel();
    qsizetype runningLoads() const { return m_reads.size(); }

private:
    struct Load {
        std::shared_ptr<VideoLoadingRequest> request;
        std::unique_ptr<VideoPlaybackConnection> connection;
        bool cancelled = false;
    };

    static QCoro::Task<void> load(QPointer<VideoPlaybackAsset> asset, quint64 identity, std::shared_ptr<Load> running);
    static QCoro::Task<void> answer(std::shared_ptr<Load> running);

    VideoPlaybackSource m_source;
    Connector m_connect;
    QHash<quint64, std::shared_ptr<Load>> m_reads;
    quint64 m_nextIdentity = 1;
    bool m_detached = false;
};

} // namespace kivora
