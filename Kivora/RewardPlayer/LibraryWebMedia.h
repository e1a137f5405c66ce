#pragma once

#include "Kivora/RewardPlayer/ViewingMedia.h"
#include "Kivora/RewardPlayer/WebPageView.h"
#include "Kivora/RewardPlayer/WebViewPlayerDeleter.h"
#include "KivoraCore/Video/LibraryVideo.h"
#include "KivoraCore/WebVideo/WebVideoPlaybackProbe.h"

#include <QUuid>

#include <memory>

namespace kivora {

class VideoLibrary;
class VideoWebPlayer;

/// A library tab's player of a web library video: the locked web player of its page,
/// resuming at the child's bookmark and saving it at every checkpoint of the page.
class LibraryWebMedia : public ViewingMedia {
public:
    /// Plays the page of `video` (a web video of `library`) from `startSeconds` for the child
    /// `profile`; with `fullScreenLocked` the page's video never goes full screen.
    LibraryWebMedia(std::shared_ptr<VideoLibrary> library, const LibraryVideo &video, const QUuid &profile,
                    double startSeconds, bool fullScreenLocked);
    ~LibraryWebMedia() override;

    VideoWebPlayer &player() const { return *m_player; }

    QObject *viewObject() const override;
    std::optional<Playing> playing(Instant now) const override;
    QString pageTitle() const override;
    bool ended() const override;
    void setSuspended(bool suspended) override;
    void replay() override;
    void savePosition() override;
    void close() override;

private:
    void progressChanged();

    std::shared_ptr<VideoLibrary> m_library;
    LibraryVideo m_video;
    QUuid m_profile;
    mutable WebVideoPlaybackProbe m_probe;
    std::unique_ptr<VideoWebPlayer, WebViewPlayerDeleter> m_player;
    /// Taken down before the object behind it.
    mutable WebPageView m_view;
};

} // namespace kivora
