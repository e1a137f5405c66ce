#pragma once

#include "Kivora/RewardPlayer/ViewingMedia.h"
#include "KivoraCore/Video/LibraryVideo.h"

#include <QUuid>

#include <memory>

namespace kivora {

class LibraryMovie;
class VideoLibrary;

/// A library tab's player of a vault file: the libmpv movie, with the child's bookmark of
/// the video as its resume position.
class VaultMovieMedia : public ViewingMedia {
public:
    /// Starts the movie of `video` (a vault video of `library`) at `startSeconds` for the
    /// child `profile`. Throws the movie's failure.
    VaultMovieMedia(std::shared_ptr<VideoLibrary> library, const LibraryVideo &video, const QUuid &profile,
                    double startSeconds);
    ~VaultMovieMedia() override;

    LibraryMovie &movie() const { return *m_movie; }

    std::optional<Playing> playing(Instant now) const override;
    bool isMovie() const override { return true; }
    bool ended() const override;
    void setSuspended(bool suspended) override;
    void replay() override;
    void savePosition() override;
    void close() override;

private:
    std::shared_ptr<VideoLibrary> m_library;
    LibraryVideo m_video;
    QUuid m_profile;
    std::unique_ptr<LibraryMovie> m_movie;
};

} // namespace kivora
