/*
 * Decides whether a library video can be played and filters a library down to the playable videos
 * one family may see.
 */
#include "VideoPlayability.h"

#include "KivoraCore/Video/VideoCache.h"
#include "KivoraCore/Video/VideoLibrary.h"

namespace kivora {

bool isPlayableVideo(const LibraryVideo &video, const VideoCache *cache)
{
    // A refusing review overrides both vault media and the cache; a video without a review goes on
    // to those tests.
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
        // A video without a family is open to all. One with a family is skipped when `family` is
        // empty, since the two then differ.
        if (video.sharedFamily && video.sharedFamily != family)
            continue;
        if (isPlayableVideo(video, cache))
            playable.append(video);
    }
    return playable;
}

} // namespace kivora
