#pragma once

#include "Kivora/ParentVideoLibrary/CacheTransferStatus.h"
#include "KivoraCore/Video/LibraryVideo.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

class VideoCache;
class VideoLibrary;

/// What the card of one library video shows in the child's video grid: cover, length badge,
/// name, the child's progress, tags, and the cache line or the resume note.
struct LibraryVideoCard {
    QUuid id;
    QString name;
    /// The cover's image address; empty without a cover.
    QString coverSource;
    /// The length badge; empty for a video without a length.
    QString lengthText;
    /// "已看完" or "已看 " with the clock; empty when there is no progress to show.
    QString progressText;
    /// "checkmark" or "clock" beside the progress.
    QString progressSymbol;
    /// The video's tag names joined with " · ".
    QString tagText;
    /// The transfer of a video the cache manages, when the cache has one.
    std::optional<CacheTransferStatus> cacheStatus;
    /// "此网页不支持续播" is shown: neither resumable nor managed by the cache.
    bool resumeNote = false;

    /// The card of `video` for the child `profile`; `cache` is the open video cache or null.
    static LibraryVideoCard of(const VideoLibrary &library, const LibraryVideo &video, const QUuid &profile,
                               const VideoCache *cache);

    bool operator==(const LibraryVideoCard &other) const;
};

} // namespace kivora
