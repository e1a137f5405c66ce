#pragma once

#include "KivoraCore/Video/LibraryVideo.h"
#include "KivoraCore/Video/VideoTagFilter.h"

#include <QList>
#include <QUuid>

namespace kivora {

class VideoLibrary;

/// The library's own videos (those the video cache does not manage) that pass `filter`, in
/// catalogue order. Only tag ids are compared, never tag names.
QList<LibraryVideo> filteredVideos(const VideoLibrary &library, const VideoTagFilter<QUuid> &filter);

} // namespace kivora
