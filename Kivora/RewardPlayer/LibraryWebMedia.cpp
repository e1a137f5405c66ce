/*
 * Plays a web library video by joining a page player, a playback probe and a QML view behind the
 * `ViewingMedia` interface. The player is given the probe at construction, and `playing()` later
 * reads its sample to tell what is on. Failures, found media addresses and checkpoints come back
 * through the player's callbacks and go on to `owner`. A checkpoint either reports the end or
 * writes the bookmark to the library.
 */
#include "Kivora/RewardPlayer/LibraryWebMedia.h"

#include "Kivora/WebVideo/VideoWebPlayer.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Video/VideoLibrary.h"
#include "KivoraPlatform/Clock/Clock.h"

namespace kivora {

namespace {

// The reference points into `video` and is valid only as long as that argument. Any other kind of
// source throws inside the constructor's initialiser list, before a player exists.
const LibraryWebPage &webPageOf(const LibraryVideo &video)
{
    const LibraryWebPage *page = std::get_if<LibraryWebPage>(&video.source);
    if (!page)
        throw PairingFailure(QStringLiteral("无法载入视频。"));
    return *page;
}

VideoWebPlayer::Options playerOptions(WebVideoPlaybackProbe *probe, double startSeconds, bool fullScreenLocked)
{
    VideoWebPlayer::Options options;
    options.watchProbe = probe;
    options.start = startSeconds;
    options.learningLockActive = fullScreenLocked;
    return options;
}

} // namespace

LibraryWebMedia::LibraryWebMedia(std::shared_ptr<VideoLibrary> library, const LibraryVideo &video,
                                 const QUuid &profile, double startSeconds, bool fullScreenLocked)
    : m_library(std::move(library))
    , m_video(video)
    , m_profile(profile)
    , m_player(new VideoWebPlayer(webPageOf(video), playerOptions(&m_probe, startSeconds, fullScreenLocked)))
    , m_view(QUrl(QStringLiteral("qrc:/qt/qml/Kivora/WebVideo/LibraryWebView.qml")),
             {{QStringLiteral("player"), QVariant::fromValue(static_cast<QObject *>(m_player.get()))}})
{
    m_player->onFailure = [this](const QString &message) { owner.fail(message); };
    m_player->onProgressEvent = [this] { progressChanged(); };
    m_player->onPlaybackSource = [this](const QUrl &media, double duration) { owner.sourceFound(media, duration); };
}

// After `close()` this stops the same player a second time, so `stop()` has to bear repeated
// calls.
LibraryWebMedia::~LibraryWebMedia()
{
    m_player->stop();
}

QObject *LibraryWebMedia::viewObject() const
{
    return m_view.item(owner.hostWindow());
}

// The passed instant is ignored: the probe is asked with `continuousTime()`, not with the uptime
// that the controller counts by.
std::optional<ViewingMedia::Playing> LibraryWebMedia::playing(Instant) const
{
    const std::optional<WebVideoPlaybackProbe::Sample> sample
        = m_probe.currentSample(Clock::current().continuousTime());
    if (!sample)
        return std::nullopt;
    return Playing{sample->id, sample->title};
}

QString LibraryWebMedia::pageTitle() const
{
    return m_player->title();
}

bool LibraryWebMedia::ended() const
{
    return m_player->progress() && m_player->progress()->finished;
}

void LibraryWebMedia::setSuspended(bool suspended)
{
    m_player->setSuspended(suspended);
}

void LibraryWebMedia::replay()
{
    m_player->replay();
}

void LibraryWebMedia::savePosition()
{
    // Until the player has progress to give, nothing is written to the library.
    if (const std::optional<VideoBookmark> progress = m_player->progress())
        m_library->saveBookmark(m_profile, m_video.id, *progress, m_player->duration());
}

void LibraryWebMedia::close()
{
    m_player->stop();
}

// A checkpoint of the page (pause, seek end, end): the end pauses viewing, anything else
// is saved at once.
void LibraryWebMedia::progressChanged()
{
    if (!owner.isShown())
        return;
    if (ended()) {
        owner.finished();
        return;
    }
    try {
        savePosition();
    } catch (const std::exception &failure) {
        // A failed save ends the viewing with its message; the exception must not escape into the
        // player's callback.
        owner.stop(QString::fromUtf8(failure.what()));
    }
}

} // namespace kivora
