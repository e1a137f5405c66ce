#pragma once

#include "Kivora/RewardPlayer/ViewingMedia.h"
#include "KivoraCore/Video/LibraryVideo.h"
#include "KivoraCore/Video/VaultMedia.h"
#include "KivoraCore/Video/VideoCache.h"

#include <QUuid>

#include <memory>

namespace kivora {

class LibraryMovie;
class VideoLibrary;

/// A library tab's file movie: a vault file of the library, or the cache's downloaded copy of
/// a web video, played by libmpv. The child's bookmark of the video is where it resumes.
/// The movie's end and a read failure reach the owner as `finished` and `unreadable`.
class VaultMovieMedia : public ViewingMedia {
public:
    /// Starts the movie of `video` (a vault video of `library`) at `startSeconds` for the
    /// child `profile`. Throws the movie's failure.
    VaultMovieMedia(std::shared_ptr<VideoLibrary> library, const LibraryVideo &video, const QUuid &profile,
                    double startSeconds);
    /// Starts the cached copy `copy` of the web video `video`, showing the video track its
    /// review judged. Throws the movie's failure.
    VaultMovieMedia(std::shared_ptr<VideoLibrary> library, const LibraryVideo &video, const QUuid &profile,
                    double startSeconds, const CachedPlayback &copy);
    ~VaultMovieMedia() override;

    LibraryMovie &movie() const { return *m_movie; }

    std::optional<Playing> playing(Instant now) const override;
    bool isMovie() const override { return true; }
    bool ended() const override;
    QObject *viewObject() const override;
    std::optional<QUuid> cacheEntry() const override { return m_cacheEntry; }
    void setSuspended(bool suspended) override;
    void replay() override;
    /// Saves the position, or the whole duration as finished once the movie has ended.
    void savePosition() override;
    void close() override;

private:
    void reportEnd();

    std::shared_ptr<VideoLibrary> m_library;
    LibraryVideo m_video;
    QUuid m_profile;
    std::optional<QUuid> m_cacheEntry;
    std::unique_ptr<LibraryMovie> m_movie;
};

} // namespace kivora
