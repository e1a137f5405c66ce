/*
 * Checks a parent's decision against the current state and applies it to up to two reviews. The
 * library entry is looked up again first, so a stale sheet fails before anything is changed. The
 * cached copy's review then goes before the entry's own, and the journal is called at most once,
 * after the last change that succeeded.
 */
#include "Kivora/ParentVideoLibrary/VideoReviewDecision.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Video/VideoCache.h"
#include "KivoraCore/Video/VideoLibrary.h"

namespace kivora {

namespace {

const QString changedVideo = QStringLiteral("视频已变化，请重新打开。");

std::optional<QUuid> reviewVersion(const LibraryVideo &video)
{
    return video.localReview ? std::optional(video.localReview->version) : std::nullopt;
}

/// The library's entry for `opened`, when it is still the same video with the same own review.
LibraryVideo unchangedEntry(const VideoLibrary &library, const LibraryVideo &opened)
{
    for (const LibraryVideo &video : library.videos()) {
        if (video.id != opened.id)
            continue;
        // Two entries without a review count as equal here, while a review that has appeared or
        // gone counts as a change; leaving the loop leads to the throw.
        if (video.source != opened.source || reviewVersion(video) != reviewVersion(opened))
            break;
        return video;
    }
    throw PairingFailure(changedVideo);
}

} // namespace

QString VideoReviewDecision::verb(SharedCacheAction action)
{
    switch (action) {
    case SharedCacheAction::approve:
        return QStringLiteral("通过");
    case SharedCacheAction::reject:
        return QStringLiteral("拒绝");
    default:
        return QStringLiteral("重新检查");
    }
}

bool VideoReviewDecision::decide(VideoLibrary &library, VideoCache *cache, const LibraryVideo &opened,
                                 const std::optional<QUuid> &previewedVersion, SharedCacheAction action,
                                 const Journal &journal)
{
    const LibraryVideo current = unchangedEntry(library, opened);
    const std::optional<VideoReview> cached = cache ? cache->reviewForVideo(opened) : std::nullopt;
    bool changed = false;
    if (cached && cached->needsParentDecision()) {
        // An empty previewed version differs from any cached version, so approval without a
        // preview fails too; rejecting and rescanning need no preview.
        if (action == SharedCacheAction::approve && previewedVersion != cached->version)
            throw PairingFailure(QStringLiteral("视频版本已变化，请重新预览。"));
        cache->applyReviewRequest({QUuid::createUuid(), action, cached->version}, current);
        changed = true;
    }
    const QString detail = current.name + QStringLiteral(" · ") + verb(action);
    // A rescan goes to the cached copy only; with no cached review waiting it changes nothing and
    // returns false.
    if (action != SharedCacheAction::rescan && current.localReview && current.localReview->needsParentDecision()) {
        try {
            library.updateReview(current.id, {QUuid::createUuid(), action, current.localReview->version});
        } catch (...) {
            // The cached copy's review has changed already: that much happened.
            if (changed)
                journal(detail);
            throw;
        }
        changed = true;
    }
    if (changed)
        journal(detail);
    return changed;
}

} // namespace kivora
