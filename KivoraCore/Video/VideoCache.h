#pragma once

#include "KivoraCore/FamilyCloud/ReportedVideo.h"
#include "KivoraCore/FamilyCloud/SharedCacheRequest.h"
#include "KivoraCore/Video/LibraryVideo.h"
#include "KivoraCore/Video/VaultMedia.h"
#include "KivoraCore/Video/VideoReview.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace kivora {

/// The playable cached copy of a video.
struct CachedPlayback {
    /// The cache entry.
    QUuid entry;
    VaultInput input;
    std::optional<double> duration;
    /// The video track its review judged, to be the only one shown (VideoReview::videoTrack).
    std::optional<int> videoTrack{};
};

/// The cache of family-shared and reviewed videos: their downloads, the review of each
/// cached copy and what may be played. GUI thread; failures are KivoraError sentences.
class VideoCache {
public:
    virtual ~VideoCache() = default;

    /// False while the video's transfer is verified or a download of it is pending, or while
    /// the review of its cached copy is neither clear nor approved.
    virtual bool allowsPlayback(const LibraryVideo &video) const = 0;
    /// Applies approve, reject or rescan to the review of the video's cached copy whose
    /// version is the request's. "视频版本已变化。" when no copy has it.
    virtual void applyReviewRequest(const SharedCacheRequest &request, const LibraryVideo &video) = 0;
    /// Downloads, pauses or removes the cached copy of a family-shared video. "这个家庭分享已从
    /// Mac 移除。", "需要审核版本。" (for a review action), "暂时无法创建缓存任务。".
    virtual void performSharedCacheAction(SharedCacheAction action, const LibraryVideo &video) = 0;
    /// The undamaged cached copy that may be played, or none.
    virtual std::optional<CachedPlayback> playbackInput(const LibraryVideo &video) = 0;
    /// Marks the copy of `entry` damaged: it is no longer offered for playback.
    virtual void markDamaged(const QUuid &entry) = 0;
    /// The child's player of the web video found that its page plays the media file `media`
    /// (`duration` seconds): the video's transfer uses it, and a video the cache does not
    /// manage is downloaded from it. Only complete HTTPS addresses are taken.
    virtual void noteMediaSource(const LibraryVideo &video, const QUrl &media, double duration) = 0;
    /// Writes the decrypted copy whose review has `version` into `file`, off the GUI thread.
    /// "审核视频已变化。" when no copy has that version.
    virtual QCoro::Task<void> prepareReviewFile(QUuid version, QString file) = 0;
    /// The sealed copy whose review has `version`, as it lies in the cache: the preview upload
    /// reads it without a plain copy. "审核视频已变化。" when no copy has that version.
    virtual VaultInput sealedReviewCopy(QUuid version) = 0;
    /// How far the video's copy has come.
    virtual ReportedVideoCache reportedCache(const LibraryVideo &video) const = 0;
    /// The review of the video's cached copies: the first that does not allow playback, else
    /// the first; none without a copy.
    virtual std::optional<VideoReview> reviewForVideo(const LibraryVideo &video) const = 0;
    /// The cached copy of `video` whose review has `version`, for a parent to watch whether or
    /// not the review lets a child play it. "审核视频已变化。" when no copy holds that version.
    virtual CachedPlayback reviewInput(const LibraryVideo &video, const QUuid &version) const = 0;
};

} // namespace kivora
