#pragma once

#include "KivoraCore/Video/LibraryVideo.h"

#include <QList>
#include <QUuid>

#include <optional>

namespace kivora {

class VideoCache;
class VideoLibrary;

/// Whether the child may open `video` now: its own review, when it has one, allows playback,
/// and it is a vault file or a web video the open `cache` lets play. With no cache (null) no
/// web video is playable.
bool isPlayableVideo(const LibraryVideo &video, const VideoCache *cache);

/// The videos of the videos page's tabs: the catalogue's videos, in order, that are not shared
/// by another family than the child's `family` and that are playable.
QList<LibraryVideo> tabPlayableVideos(const VideoLibrary &library, const std::optional<QUuid> &family,
                                      const VideoCache *cache);

/// The module hall's count of videos: the playable videos among the library's own videos
/// followed by those visible to the child's `family`. A video in both lists counts twice.
int playableVideoCount(const VideoLibrary &library, const std::optional<QUuid> &family, const VideoCache *cache);

} // namespace kivora
