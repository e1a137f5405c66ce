#include "Kivora/RewardPlayer/RewardMediaFactory.h"

#include "Kivora/LibraryMedia/FrameScreening.h"
#include "Kivora/RewardPlayer/LibraryWebMedia.h"
#include "Kivora/RewardPlayer/RewardPlayer.h"
#include "Kivora/RewardPlayer/VaultMovieMedia.h"
#include "Kivora/RewardPlayer/WebsiteMedia.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Video/MacVideoLibrary.h"
#include "KivoraCore/Video/VideoCache.h"
#include "KivoraCore/WebVideo/WebsitePlayback.h"

namespace kivora {

namespace {

std::unique_ptr<ViewingMedia> makeWebsiteMedia(const RewardSelection::Website &site, const QUuid &profile,
                                               TrainingStore &store)
{
    const QUrl startPage = site.startPage.value_or(QUrl(site.entry.url));
    // The caller keeps the store beyond the page.
    const std::shared_ptr<TrainingStore> keptStore(std::shared_ptr<void>(), &store);
    auto playback = std::make_unique<WebsitePlayback>(site.entry, keptStore, startPage);
    return std::make_unique<WebsiteMedia>(site.entry, startPage, profile, std::move(playback));
}

/// The movie of the cache's complete copy of a web video; none without a usable copy. A copy
/// the movie cannot open is marked damaged, so that the video plays from the web instead.
std::unique_ptr<ViewingMedia> makeCachedMovie(const std::shared_ptr<VideoLibrary> &library, const LibraryVideo &video,
                                              const QUuid &profile, double startSeconds)
{
    VideoCache *cache = MacVideoLibrary::shared().cache();
    if (!cache)
        return nullptr;
    std::optional<CachedPlayback> copy = cache->playbackInput(video);
    if (!copy)
        return nullptr;
    try {
        copy->videoTrack = FrameScreening::judgedVideoTrack(*copy);
        return std::make_unique<VaultMovieMedia>(library, video, profile, startSeconds, *copy);
    } catch (const std::exception &) {
        cache->markDamaged(copy->entry);
        return nullptr;
    }
}

} // namespace

std::unique_ptr<ViewingMedia> makeRewardMedia(const RewardSelection &selection, const QUuid &profile,
                                              double startSeconds, TrainingStore &store)
{
    if (const RewardSelection::Website *site = selection.site())
        return makeWebsiteMedia(*site, profile, store);
    const std::shared_ptr<VideoLibrary> library = MacVideoLibrary::shared().library();
    if (!library || !selection.video())
        throw PairingFailure(QStringLiteral("视频已移除。"));
    const LibraryVideo &video = *selection.video();
    if (video.vaultMedia())
        return std::make_unique<VaultMovieMedia>(library, video, profile, startSeconds);
    if (std::unique_ptr<ViewingMedia> movie = makeCachedMovie(library, video, profile, startSeconds))
        return movie;
    // Web library videos without a usable copy play their page in the locked web player.
    return std::make_unique<LibraryWebMedia>(library, video, profile, startSeconds,
                                             RewardPlayer::shared().libraryFullscreenLocked());
}

} // namespace kivora
