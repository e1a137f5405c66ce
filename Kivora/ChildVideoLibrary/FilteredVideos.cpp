/*
 * Walks the library's uncached videos once and copies those whose tag ids the filter matches,
 * leaving the library itself unchanged.
 */
#include "Kivora/ChildVideoLibrary/FilteredVideos.h"

#include "KivoraCore/Video/VideoLibrary.h"

namespace kivora {

QList<LibraryVideo> filteredVideos(const VideoLibrary &library, const VideoTagFilter<QUuid> &filter)
{
    QList<LibraryVideo> kept;
    for (const LibraryVideo &video : library.uncachedVideos()) {
        if (filter.matches(video.tagIDs))
            kept.append(video);
    }
    return kept;
}

} // namespace kivora
