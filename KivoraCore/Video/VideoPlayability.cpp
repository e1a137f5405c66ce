/*
 * Decides which library videos can be played now, and lists or counts them for a family with the
 * same per-video test.
 */
#include "KivoraCore/Video/VideoPlayability.h"

#include "KivoraCore/Video/VideoCache.h"
#include "KivoraCore/Video/VideoLibrary.h"

#include <algorithm>

namespace kivora {

bool isPlayableVideo(const LibraryVideo &video, const VideoCache *cache)
{
    // Comes before the vault test, so a review that refuses playback also stops a video with a
    // vault file.
    if (video.localReview && !video.localReview->allowsPlayback())
        return false;
    if (video.vaultMedia())
        return true;
    return cache && cache->allowsPlayback(video);
}

QList<LibraryVideo> tabPlayableVideos(const VideoLibrary &library, const std::optional<QUuid> &family,
                                      const VideoCache *cache)
{
    QList<LibraryVideo> playable;
    for (const LibraryVideo &video : library.videos()) {
        // An unshared video passes for every family; with no family given, each shared video is
        // skipped.
        if (video.sharedFamily && video.sharedFamily != family)
            continue;
        if (isPlayableVideo(video, cache))
            playable.append(video);
    }
    return playable;
}

int playableVideoCount(const VideoLibrary &library, const std::optional<QUuid> &family, const VideoCache *cache)
{
    const auto playable = [cache](const LibraryVideo &video) { return isPlayableVideo(video, cache); };
    const QList<LibraryVideo> own = library.uncachedVideos();
    const QList<LibraryVideo> visible = library.visibleVideos(family);
    // Two playable own videos and three playable visible ones give 5, even if one is in both
    // lists.
    return int(std::count_if(own.begin(), own.end(), playable) + std::count_if(visible.begin(), visible.end(), playable));
}

} // namespace kivora
