#pragma once

// A real library folder behind a library owner of the test's own, with a video cache
// stand-in whose reviews the test sets.

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Video/MacVideoLibrary.h"
#include "KivoraCore/Video/VideoLibrary.h"
#include "KivoraCore/VideoCache/VideoCacheStore.h"
#include "KivoraPlatform/Crypto/Crypto.h"

#include <QDir>
#include <QHash>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <stdexcept>

namespace kivora::test {

/// A video cache that holds only reviews, by video id.
class ReviewOnlyCache : public VideoCache {
public:
    QHash<QUuid, VideoReview> reviews;
    QList<SharedCacheRequest> applied;
    /// The screened copy of every video with a review, for the parents' preview; none by default.
    std::optional<CachedPlayback> reviewCopy;
    /// Runs after a review request was applied (a test's interference).
    std::function<void(const LibraryVideo &)> afterApplying;

    bool allowsPlayback(const LibraryVideo &) const override { return true; }
    void applyReviewRequest(const SharedCacheRequest &request, const LibraryVideo &video) override
    {
        reviews[video.id].apply(request);
        applied << request;
        if (afterApplying)
            afterApplying(video);
    }
    void performSharedCacheAction(SharedCacheAction, const LibraryVideo &) override {}
    std::optional<CachedPlayback> playbackInput(const LibraryVideo &) override { return std::nullopt; }
    void markDamaged(const QUuid &) override {}
    void noteMediaSource(const LibraryVideo &, const QUrl &, double) override {}
    QCoro::Task<void> prepareReviewFile(QUuid, QString) override { co_return; }
    VaultInput sealedReviewCopy(QUuid) override { throw PairingFailure(QStringLiteral("审核视频已变化。")); }
    ReportedVideoCache reportedCache(const LibraryVideo &) const override { return {}; }
    std::optional<VideoReview> reviewForVideo(const LibraryVideo &video) const override
    {
        return reviews.contains(video.id) ? std::optional(reviews.value(video.id)) : std::nullopt;
    }
    CachedPlayback reviewInput(const LibraryVideo &video, const QUuid &version) const override
    {
        if (!reviewCopy || reviews.value(video.id).version != version)
            throw PairingFailure(QStringLiteral("审核视频已变化。"));
        return *reviewCopy;
    }
};

/// The owner of a library in a temporary folder; the cache (`store`, a real one, before
/// `reviewCache`) and `family` as the test sets them.
class TestLibraryOwner : public MacVideoLibrary {
public:
    QTemporaryDir dir;
    QByteArray key = Crypto::randomBytes(32);
    std::shared_ptr<VideoLibrary> opened = std::make_shared<VideoLibrary>(folder(), key);
    std::unique_ptr<ReviewOnlyCache> reviewCache;
    std::unique_ptr<VideoCacheStore> store;
    std::optional<QString> problem;
    std::optional<QUuid> family;
    int reloads = 0;

    QString folder() const { return dir.filePath(QStringLiteral("VideoLibrary")); }
    /// The library folder's vault files and covers (all but "catalog" and "library.lock").
    QStringList videoFiles() const
    {
        QStringList files = QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        files.removeAll(QStringLiteral("catalog"));
        files.removeAll(QStringLiteral("library.lock"));
        return files;
    }

    std::shared_ptr<VideoLibrary> library() override { return opened; }
    VideoCache *cache() override { return store ? static_cast<VideoCache *>(store.get()) : reviewCache.get(); }
    std::optional<QString> cacheProblem() const override { return problem; }
    std::optional<QUuid> sharedFamily() const override { return family; }
    void reload() override { ++reloads; }
    bool reloadForSharedFamily(const FamilyVideoCatalog &) override { throw std::logic_error("not used"); }
    void clearFamilySharing() override {}
    void configurePlaybackService(const MacActivityBinding &, const std::optional<QByteArray> &) override {}
};

} // namespace kivora::test
