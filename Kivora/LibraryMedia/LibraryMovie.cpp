#include "Kivora/LibraryMedia/LibraryMovie.h"

#include "Kivora/MediaModule/MediaModuleLoader.h"

#include "KivoraCore/Foundation/KivoraError.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kivora {

namespace {

// How long a seek while paused keeps taking frames.
constexpr int pausedSeekFrameTime = 1000;

/// libmpv's options of a vault movie, but "start".
const std::pair<const char *, const char *> movieOptions[] = {
    {"vo", "libmpv"},
    {"terminal", "no"},
    {"config", "no"},
    {"load-scripts", "no"},
    {"input-default-bindings", "no"},
    {"input-vo-keyboard", "no"},
    {"osc", "no"},
    {"ytdl", "no"},
    {"sub-auto", "no"},
    {"audio-file-auto", "no"},
    {"autoload-files", "no"},
    {"access-references", "no"},
    {"keep-open", "yes"},
    {"cache-on-disk", "no"},
    {"resume-playback", "no"},
    {"save-position-on-quit", "no"},
    {"demuxer", "lavf"},
    {"demuxer-lavf-o", "protocol_whitelist=kivoravault"},
};

} // namespace

QString LibraryMovie::startOptionText(double seconds)
{
    QString text = QString::number(seconds, 'g', QLocale::FloatingPointShortest);
    if (std::isfinite(seconds) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

LibraryMovie::LibraryMovie(const VaultInput &input, double duration, double start, std::optional<int> videoTrack,
                           QObject *parent)
    : QObject(parent)
    , m_source(std::make_unique<MediaSource>(input))
    , m_position(start)
    , m_duration(duration)
{
    m_pausedSeekFrames.setSingleShot(true);
    m_pausedSeekFrames.setInterval(pausedSeekFrameTime);
    connect(&m_pausedSeekFrames, &QTimer::timeout, this, [this] {
        if (m_paused)
            follow(false);
    });
    const MediaModule *media = MediaModuleLoader::shared();
    if (!media)
        throw PairingFailure(QStringLiteral("无法初始化视频画面。"));
    m_mpv = &media->mpv();
    m_view = MovieSurface::forWindows(*m_mpv);
    if (!m_view)
        throw PairingFailure(QStringLiteral("无法初始化视频画面。"));
    m_handle = m_mpv->create();
    if (!m_handle)
        throw PairingFailure(QStringLiteral("无法初始化视频画面。"));
    configure(start, videoTrack);
    if (m_mpv->initialize(m_handle) < 0 ||
        m_mpv->addReadOnlyStream(m_handle, "kivoravault", m_source.get(), vaultStreamOpen) < 0)
        fail(QStringLiteral("无法打开加密视频流。"));
    // The end and the position arrive as events: reading them would wait for libmpv's core,
    // which a seek keeps busy for a good part of a second.
    m_mpv->observeProperty(m_handle, 0, "eof-reached", MPV_FORMAT_FLAG);
    m_mpv->observeProperty(m_handle, 0, "time-pos", MPV_FORMAT_DOUBLE);
    if (!m_view->makeCurrent() || !(m_renderer = m_view->createRenderContext(m_handle)))
        fail(QStringLiteral("无法创建播放器渲染器。"));
    m_view->movie = this;
    // Cleared by close before the renderer and the handle go, so never called on a movie that
    // is gone.
    m_mpv->setWakeupCallback(m_handle, &LibraryMovie::wakeUp, this);
    m_mpv->renderContextSetUpdateCallback(m_renderer, &LibraryMovie::wakeUp, this);
    if (m_mpv->loadVaultVideo(m_handle) < 0)
        fail(QStringLiteral("无法载入视频。"));
    // The first pass runs at once, for what waited before the callbacks were set.
    follow(true);
}

LibraryMovie::~LibraryMovie()
{
    close();
}

void LibraryMovie::configure(double start, std::optional<int> videoTrack)
{
    for (const auto &[name, value] : movieOptions) {
        if (m_mpv->setOptionString(m_handle, name, value) < 0)
            fail(QStringLiteral("播放器设置失败：") + QLatin1String(name));
    }
    if (m_mpv->setOptionString(m_handle, "start", startOptionText(start).toUtf8().constData()) < 0)
        fail(QStringLiteral("播放器设置失败：start"));
    // libavformat's video streams in their order, as the screening numbers them.
    if (videoTrack && m_mpv->setOptionString(m_handle, "vid", QByteArray::number(*videoTrack).constData()) < 0)
        fail(QStringLiteral("播放器设置失败：vid"));
}

void LibraryMovie::fail(const QString &message)
{
    close();
    throw PairingFailure(message);
}

void LibraryMovie::wakeUp(void *movie)
{
    auto *self = static_cast<LibraryMovie *>(movie);
    // Posting is safe from any thread; the object outlives the call (see the constructor).
    if (!self->m_wakeUpQueued.exchange(true))
        QMetaObject::invokeMethod(self, &LibraryMovie::takeWakeUp, Qt::QueuedConnection);
}

void LibraryMovie::takeWakeUp()
{
    // Cleared first: a wake-up during the pass queues the next one.
    m_wakeUpQueued = false;
    if (m_following)
        takeWaiting();
}

void LibraryMovie::follow(bool following)
{
    m_following = following && m_handle;
    // libmpv wakes the movie for what arrives from now on; what waits already is taken at once.
    if (m_following)
        wakeUp(this);
}

void LibraryMovie::stopWakeUps()
{
    if (m_renderer)
        m_mpv->renderContextSetUpdateCallback(m_renderer, nullptr, nullptr);
    if (m_handle)
        m_mpv->setWakeupCallback(m_handle, nullptr, nullptr);
}

void LibraryMovie::takeWaiting()
{
    if (!m_handle || !m_renderer)
        return;
    if (!takeEvents())
        return;
    if (m_loaded)
        takePosition();
    // An end, told to the owner, may have closed the movie.
    drawNewFrame();
}

void LibraryMovie::takePosition()
{
    if (!m_ended && m_endReached) {
        markEnded();
        return;
    }
    // Ended, the movie stands at its length whatever frame time libmpv still reports.
    if (!m_ended && m_reportedTime && std::isfinite(*m_reportedTime) && *m_reportedTime != m_position) {
        m_position = *m_reportedTime;
        emit positionChanged();
    }
    m_reportedTime.reset();
}

void LibraryMovie::drawNewFrame()
{
    if (m_renderer && m_view->makeCurrent() && (m_mpv->renderContextUpdate(m_renderer) & MPV_RENDER_UPDATE_FRAME))
        render();
}

/// Takes libmpv's waiting events; false when the file ended (the pass stops there).
bool LibraryMovie::takeEvents()
{
    while (m_handle) {
        const mpv_event *event = m_mpv->waitEvent(m_handle, 0);
        if (event->event_id == MPV_EVENT_NONE)
            return true;
        if (event->event_id == MPV_EVENT_FILE_LOADED && !m_loaded) {
            m_loaded = true;
            emit loadedChanged();
        } else if (event->event_id == MPV_EVENT_PROPERTY_CHANGE) {
            takeProperty(*static_cast<const mpv_event_property *>(event->data));
        } else if (event->event_id == MPV_EVENT_END_FILE) {
            const auto *end = static_cast<const mpv_event_end_file *>(event->data);
            if (onEnd)
                onEnd(end && end->reason == MPV_END_FILE_REASON_EOF);
            return false;
        }
    }
    return false;
}

void LibraryMovie::takeProperty(const mpv_event_property &property)
{
    const QLatin1String name(property.name);
    if (name == QLatin1String("eof-reached") && property.format == MPV_FORMAT_FLAG)
        m_endReached = *static_cast<const int *>(property.data) != 0;
    else if (name == QLatin1String("time-pos") && property.format == MPV_FORMAT_DOUBLE)
        m_reportedTime = *static_cast<const double *>(property.data);
}

bool LibraryMovie::readFlag(const char *name, bool &value) const
{
    int flag = 0;
    if (!m_handle || m_mpv->getProperty(m_handle, name, MPV_FORMAT_FLAG, &flag) < 0)
        return false;
    value = flag != 0;
    return true;
}

void LibraryMovie::render()
{
    if (!m_renderer || m_view->pixelSize().isEmpty() || !m_view->makeCurrent())
        return;
    m_view->draw(m_renderer);
}

void LibraryMovie::setPaused(bool paused)
{
    if (!m_handle)
        throw PairingFailure(QStringLiteral("播放器已关闭。"));
    int flag = paused ? 1 : 0;
    if (m_mpv->setProperty(m_handle, "pause", MPV_FORMAT_FLAG, &flag) < 0)
        throw PairingFailure(QStringLiteral("无法切换视频的暂停状态。"));
    m_paused = paused;
    m_pausedSeekFrames.stop();
    if (paused)
        follow(false);
    else if (!m_following)
        follow(true);
}

void LibraryMovie::seek(double seconds)
{
    if (!m_handle || !m_loaded)
        return;
    double target = std::isnan(seconds) ? 0 : std::clamp(seconds, 0.0, m_duration);
    if (m_mpv->setProperty(m_handle, "time-pos", MPV_FORMAT_DOUBLE, &target) < 0)
        return;
    // A seek back from the end plays on like any viewing, up to an end of its own.
    if (m_ended && target < m_duration) {
        m_ended = false;
        m_endReached = false;
        emit endedChanged();
    }
    if (target != m_position) {
        m_position = target;
        emit positionChanged();
    }
    // Paused, the frame of the new position is still taken and drawn, for a moment.
    if (m_paused) {
        follow(true);
        m_pausedSeekFrames.start();
    }
}

// At its end a movie stands at its whole length, whatever libmpv's last frame time was.
void LibraryMovie::markEnded()
{
    m_ended = true;
    m_reportedTime.reset();
    if (m_duration > 0 && m_position != m_duration) {
        m_position = m_duration;
        emit positionChanged();
    }
    emit endedChanged();
    if (onEnd)
        onEnd(true);
}

void LibraryMovie::setVolume(double volume)
{
    if (!m_handle)
        return;
    double value = volume;
    if (m_mpv->setProperty(m_handle, "volume", MPV_FORMAT_DOUBLE, &value) >= 0 && value != m_volume) {
        m_volume = value;
        emit volumeChanged();
    }
}

bool LibraryMovie::isPlaying() const
{
    bool idle = true;
    return m_loaded && !m_ended && m_handle && readFlag("core-idle", idle) && !idle;
}

void LibraryMovie::close()
{
    follow(false);
    m_pausedSeekFrames.stop();
    stopWakeUps();
    if (m_view)
        m_view->movie = nullptr;
    if (m_renderer) {
        m_view->makeCurrent();
        m_mpv->renderContextFree(m_renderer);
        m_renderer = nullptr;
    }
    if (m_handle) {
        m_mpv->terminateDestroy(m_handle);
        m_handle = nullptr;
    }
}

} // namespace kivora
