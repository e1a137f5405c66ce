#pragma once

#include "KivoraCore/FamilyCloud/SharedCacheRequest.h"
#include "KivoraCore/Video/LibraryVideo.h"

#include <QUuid>

#include <functional>
#include <optional>

namespace kivora {

class VideoCache;
class VideoLibrary;

/// A parent's decision on a video whose screening waits for them: approve, reject or rescan,
/// carried out on the review of the cached copy (through the cache) and on the library
/// entry's own review (through the library), then journaled as "视频审核" with the video's
/// name and the verb. A line is written for each decision that changed a review, and only
/// then: a side that fails after the other was applied still journals the applied one.
struct VideoReviewDecision {
    /// Writes one journal line "视频审核" with `detail`; never throws.
    using Journal = std::function<void(const QString &detail)>;

    /// "通过", "拒绝", "重新检查".
    static QString verb(SharedCacheAction action);

    /// Decides `action` for `opened` (the entry as the sheet took it) in `library`, with
    /// `cache` when one is open and the review version the parent previewed. Whether any
    /// review changed. PairingFailure "视频已变化，请重新打开。" (entry gone, its source or
    /// its own review's version changed), "视频版本已变化，请重新预览。" (approving a cached copy
    /// that was not previewed); the cache's and the library's sentences pass on.
    static bool decide(VideoLibrary &library, VideoCache *cache, const LibraryVideo &opened,
                       const std::optional<QUuid> &previewedVersion, SharedCacheAction action,
                       const Journal &journal);
};

} // namespace kivora
