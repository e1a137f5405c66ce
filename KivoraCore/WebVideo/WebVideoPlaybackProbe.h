#pragma once

#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace kivora {

/// Tells which video, if any, plays inside a web view, for watch time and watch history.
///
/// Its script runs in every frame of the page in the "KivoraWatchHistory" script world and
/// posts "watchHistory" messages: a frame id with the playing video's area, title and
/// identity on every media event and every 350 ms while a video plays, the frame id alone
/// once when it stops. The probe keeps the latest sample of every frame of the web view it
/// is attached to. Lives on the main thread.
class WebVideoPlaybackProbe {
public:
    struct Sample {
        /// Frame address, "|", the video's source address, "|", the title.
        QString id;
        QString title;
        double area = 0;
        /// Continuous-clock seconds at which the message arrived.
        double time = 0;

        bool operator==(const Sample &) const = default;
    };

    /// Accepts messages of `web` only from now on (of none when null) and forgets every sample.
    void attach(QObject *web);
    /// One "watchHistory" message posted in `web`.
    void handleMessage(const QObject *web, const QJsonValue &body);
    /// The sample of the biggest video among those reported less than a second before
    /// `now` (continuous-clock seconds); older samples are dropped.
    std::optional<Sample> currentSample(double now);

    /// The probe script; with `tracksPositions` it hands every report to the position
    /// script's `window.trackWebsitePosition`. With `countsHiddenVideos` videos of a hidden
    /// page or outside the viewport count as playing too.
    static QString scriptSource(bool countsHiddenVideos, bool tracksPositions);

private:
    QPointer<QObject> m_activeWeb;
    QHash<QString, Sample> m_frames;
};

} // namespace kivora
