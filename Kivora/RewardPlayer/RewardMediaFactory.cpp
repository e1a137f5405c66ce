#include "Kivora/RewardPlayer/RewardMediaFactory.h"

#include "Kivora/RewardPlayer/VaultMovieMedia.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Video/MacVideoLibrary.h"
#include "KivoraCore/Video/VideoCache.h"

namespace kivora {

namespace {

/// The movie of the cache's complete copy of a web video; none without a usable copy. A copy
/// the movie cannot open is marked damaged, so that the video plays from the web instead.
std::unique_ptr<ViewingMedia> makeCachedMovie(const std::shared_ptr<VideoLibrary> &library, const LibraryVideo &video,
                                              const QUuid &profile, double startSeconds)
{
    VideoCache *cache = MacVideoLibrary::shared().cache();
    if (!cache)
        return nullptr;
    const std::optional<CachedPlayback> copy = cache->playbackInput(video);
    if (!copy)
        return nullptr;
    try {
        return std::make_unique<VaultMovieMedia>(library, video, profile, startSeconds, copy->input,
                                                 copy->duration.value_or(0), copy->entry);
    } catch (const std::exception &) {
        cache->markDamaged(copy->entry);
        return nullptr;
    }
}

} // namespace

std::unique_ptr<ViewingMedia> makeRewardMedia(const RewardSelection &selection, const QUuid &profile,
                                              double startSeconds, TrainingStore &)
{
    const std::shared_ptr<VideoLibrary> library = MacVideoLibrary::shared().library();
    if (!library || !selection.video())
        throw PairingFailure(QStringLiteral("视频已移除。"));
    const LibraryVideo &video = *selection.video();
    if (video.vaultMedia())
        return std::make_unique<VaultMovieMedia>(library, video, profile, startSeconds);
    if (std::unique_ptr<ViewingMedia> movie = makeCachedMovie(library, video, profile, startSeconds))
        return movie;
    // Web library videos without a usable copy play in the web player.
    throw PairingFailure(QStringLiteral("无法载入视频。"));
}

} // namespace kivora
