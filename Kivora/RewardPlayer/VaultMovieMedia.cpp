#include "Kivora/RewardPlayer/VaultMovieMedia.h"

#include "LibraryMovie.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Video/VideoLibrary.h"

namespace kivora {

VaultMovieMedia::VaultMovieMedia(std::shared_ptr<VideoLibrary> library, const LibraryVideo &video,
                                 const QUuid &profile, double startSeconds)
    : m_library(std::move(library)), m_video(video), m_profile(profile)
{
    const VaultMedia *media = video.vaultMedia();
    if (!media)
        throw PairingFailure(QStringLiteral("视频已移除。"));
    const VaultInput input{*media, m_library->folder(), m_library->key()};
    m_movie = std::make_unique<LibraryMovie>(input, video.duration.value_or(0), startSeconds);
}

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

void VaultMovieMedia::setSuspended(bool suspended)
{
    m_movie->setPaused(suspended);
}

void VaultMovieMedia::replay()
{
    m_movie->seek(0);
    m_movie->setPaused(false);
}

void VaultMovieMedia::savePosition()
{
    m_library->saveBookmark(m_profile, m_video.id, VideoBookmark{m_movie->position(), m_movie->ended(), std::nullopt},
                            m_video.duration);
}

void VaultMovieMedia::close()
{
    m_movie->close();
}

} // namespace kivora
