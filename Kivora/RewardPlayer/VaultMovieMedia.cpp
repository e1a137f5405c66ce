/*
 * Plays a library video through one LibraryMovie, fed from either a vault file or a downloaded
 * copy. Both constructors build the movie first and then connect its end to `owner`; after that
 * the reward player's calls go straight to the movie. The library is used again only when a
 * bookmark is saved.
 */
#include "Kivora/RewardPlayer/VaultMovieMedia.h"

#include "Kivora/LibraryMedia/LibraryMovie.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Video/VideoLibrary.h"

namespace kivora {

namespace {

VaultInput vaultInputOf(const VideoLibrary &library, const LibraryVideo &video)
{
    // Without vault media this throws before a movie exists, so the constructor leaves nothing to
    // close.
    const VaultMedia *media = video.vaultMedia();
    if (!media)
        throw PairingFailure(QStringLiteral("视频已移除。"));
    return VaultInput{*media, library.folder(), library.key()};
}

} // namespace

VaultMovieMedia::VaultMovieMedia(std::shared_ptr<VideoLibrary> library, const LibraryVideo &video,
                                 const QUuid &profile, double startSeconds)
    : m_library(std::move(library)), m_video(video), m_profile(profile)
{
    // Reads `m_library`, since the parameter has been moved from and is null by now. An unknown
    // duration goes in as 0.
    m_movie = std::make_unique<LibraryMovie>(vaultInputOf(*m_library, video), video.duration.value_or(0),
                                             startSeconds);
    reportEnd();
}

VaultMovieMedia::VaultMovieMedia(std::shared_ptr<VideoLibrary> library, const LibraryVideo &video,
                                 const QUuid &profile, double startSeconds, const CachedPlayback &copy)
    : m_library(std::move(library)), m_video(video), m_profile(profile), m_cacheEntry(copy.entry)
{
    m_movie = std::make_unique<LibraryMovie>(copy.input, copy.duration.value_or(0), startSeconds, copy.videoTrack);
    reportEnd();
}

void VaultMovieMedia::reportEnd()
{
    // `owner` is looked up when the movie ends, so callbacks set after construction are the ones
    // called.
    m_movie->onEnd = [this](bool reachedEnd) {
        if (reachedEnd)
            owner.finished();
        else
            owner.unreadable();
    };
}

// Defined here, where LibraryMovie is a complete type, as the unique_ptr needs to delete it.
VaultMovieMedia::~VaultMovieMedia() = default;

std::optional<ViewingMedia::Playing> VaultMovieMedia::playing(Instant) const
{
    if (!m_movie->isPlaying())
        return std::nullopt;
    return Playing{};
}

bool VaultMovieMedia::ended() const
{
    return m_movie->ended();
}

QObject *VaultMovieMedia::viewObject() const
{
    return m_movie.get();
}

void VaultMovieMedia::setSuspended(bool suspended)
{
    m_movie->setPaused(suspended);
}

void VaultMovieMedia::replay()
{
    m_movie->seek(0);
    // Lifts a pause too, so a suspended movie also runs again.
    m_movie->setPaused(false);
}

void VaultMovieMedia::savePosition()
{
    // A 600 second movie left at 125 saves 125, unfinished; once ended it saves 600, finished.
    const bool finished = m_movie->ended();
    const double seconds = finished ? m_movie->duration() : m_movie->position();
    m_library->saveBookmark(m_profile, m_video.id, VideoBookmark{seconds, finished, std::nullopt}, m_movie->duration());
}

void VaultMovieMedia::close()
{
    m_movie->close();
}

} // namespace kivora
