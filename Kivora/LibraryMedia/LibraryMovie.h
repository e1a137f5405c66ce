#pragma once

#include "Kivora/LibraryMedia/MovieSurface.h"
#include "Kivora/LibraryMedia/VaultStream.h"

#include "KivoraCore/Video/VaultMedia.h"

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

struct mpv_event_property;
struct mpv_handle;
struct mpv_render_context;

namespace kivora {

struct MpvCalls;

/// The libmpv player of one vault video, shown with MovieCanvas. libmpv reads nothing but the
/// "kivoravault" stream of this movie's vault file (no configuration, scripts, key bindings,
/// neighbouring files, references or disk cache). libmpv wakes the movie: its wake-up and its
/// new-frame callbacks (on libmpv's threads) queue one pass onto the GUI thread, which takes the
/// waiting events and draws the new frame, if any; while paused the wake-ups are let go. The
/// owner calls `close` before dropping it. The end and the position are observed properties,
/// taken from the events of each pass. GUI thread, but for the two callbacks.
class LibraryMovie : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A movie is made by the screen that plays it.")
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(bool ended READ ended NOTIFY endedChanged)

public:
    /// Starts playing `input` at `start` seconds; `duration` bounds seeking. With `videoTrack`
    /// (libmpv's "vid", from 1) the movie shows that video track and no other (none, when the
    /// file has no such track); without, libmpv's choice. PairingFailure "无法初始化视频画面。"
    /// (also without the media module), "播放器设置失败：<option>", "无法打开加密视频流。",
    /// "无法创建播放器渲染器。", "无法载入视频。". A vault file that cannot be read reaches the
    /// owner as `onEnd(false)`.
    LibraryMovie(const VaultInput &input, double duration, double start, std::optional<int> videoTrack = std::nullopt,
                 QObject *parent = nullptr);
    /// Closes the movie if its owner has not.
    ~LibraryMovie() override;

    /// The option text of a start position: the shortest decimal that reads back as `seconds`,
    /// whole numbers ending in ".0".
    static QString startOptionText(double seconds);

    MovieSurface &view() { return *m_view; }
    bool loaded() const { return m_loaded; }
    double position() const { return m_position; }
    double duration() const { return m_duration; }
    double volume() const { return m_volume; }
    bool ended() const { return m_ended; }
    bool isOpen() const { return m_handle != nullptr; }
    /// Whether libmpv's wake-ups are being followed (not paused, not closed).
    bool isPolling() const { return m_following; }

    /// Called when playback ends: true at the end of the video (again after each seek back
    /// from the end), false when the file
    /// ended for another reason (it could not be opened or read).
    std::function<void(bool)> onEnd;

    /// Pauses (no wake-ups followed, no drawing but what the canvas asks for) or resumes.
    /// PairingFailure "播放器已关闭。" after close, "无法切换视频的暂停状态。" when libmpv refuses.
    Q_INVOKABLE void setPaused(bool paused);
    /// Goes to `seconds`, held within [0, duration] (not a number counts as 0); nothing before
    /// the file is loaded or after close. An ended movie sent back before its length is no
    /// longer ended. Works paused as well.
    Q_INVOKABLE void seek(double seconds);
    /// Sets libmpv's volume as given; nothing after close.
    Q_INVOKABLE void setVolume(double volume);
    /// Loaded, not ended, open, and libmpv's core is not idle.
    Q_INVOKABLE bool isPlaying() const;
    /// Stops following wake-ups and clears libmpv's callbacks, detaches the surface, frees the
    /// render context and destroys the handle, in this order. A second call does nothing.
    Q_INVOKABLE void close();

    /// Draws the current frame into the surface when it has a size and the movie is open.
    void render();

signals:
    void loadedChanged();
    void positionChanged();
    void volumeChanged();
    void endedChanged();

protected:
    // For a subclass that drives the same player by a clock of its own (the player bench
    // measures a 16 ms poll against the wake-ups this way).
    /// One pass over what libmpv has waiting: its events (the load, the end, the position),
    /// then the new frame when there is one. What a followed wake-up runs.
    void takeWaiting();
    /// Clears libmpv's wake-up and new-frame callbacks; once it returned, neither runs again.
    void stopWakeUps();

private:
    /// libmpv's callbacks, on its own threads: queues one pass unless one is queued.
    static void wakeUp(void *movie);
    void takeWakeUp();
    /// Follows wake-ups (and takes what waits now) or lets them go.
    void follow(bool following);
    void configure(double start, std::optional<int> videoTrack);
    void takePosition();
    void drawNewFrame();
    void markEnded();
    bool takeEvents();
    void takeProperty(const mpv_event_property &property);
    bool readFlag(const char *name, bool &value) const;
    [[noreturn]] void fail(const QString &message);

    /// libmpv, through the media module; set while the movie is open.
    const MpvCalls *m_mpv = nullptr;
    std::unique_ptr<MovieSurface> m_view;
    std::unique_ptr<MediaSource> m_source;
    mpv_handle *m_handle = nullptr;
    mpv_render_context *m_renderer = nullptr;
    bool m_following = false;
    /// Set from libmpv's threads while a pass is queued.
    std::atomic<bool> m_wakeUpQueued{false};
    /// Ends the following of wake-ups that a seek while paused started.
    QTimer m_pausedSeekFrames;
    bool m_paused = false;
    bool m_loaded = false;
    double m_position = 0;
    double m_duration = 0;
    double m_volume = 100;
    bool m_ended = false;
    /// The last "eof-reached" and "time-pos" libmpv reported (observed properties).
    bool m_endReached = false;
    std::optional<double> m_reportedTime;
};

} // namespace kivora
