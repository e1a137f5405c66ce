#pragma once

#include "KivoraCore/Foundation/CancellationToken.h"
#include "KivoraCore/Video/VideoCache.h"
#include "KivoraCore/Video/VideoLibrary.h"
#include "KivoraCore/VideoCache/CachedVideo.h"
#include "KivoraCore/VideoCache/CacheRecord.h"
#include "KivoraCore/VideoCache/VideoCacheServices.h"
#include "KivoraCore/VideoCache/VideoCacheTransfer.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <qcorotask.h>

#include <memory>
#include <optional>

namespace kivora {

class CacheDownload;

/// The video cache of this computer: the stored copies of web videos, sealed into the vault
/// format in "VideoCache" (0700) — one entry folder per copy with its sealed "record", a
/// "Pending" folder per download under way, the sealed "paused-shares" — their transfers,
/// the planner that downloads one cache-managed video at a time, frame screening and the
/// parents' reviews and requests. GUI thread; slow work runs on the thread pool and comes
/// back here before it touches any state.
class VideoCacheStore : public QObject, public VideoCache {
    Q_OBJECT

public:
    /// A media address the reward player saw a page play, with the page's length.
    struct MediaSource {
        QUrl media;
        double duration = 0;
    };

    /// Opens the cache in `folder` with the 32-byte device video key and settles what an
    /// earlier run left: sealed folders are adopted, unusable ones deleted, complete
    /// downloads sealed on the thread pool after opening. A pending folder or entry that
    /// cannot be read is set aside in "Set aside" and reported in `setAside`, never fatal.
    /// Throws when the folder cannot be made or "paused-shares" does not open.
    VideoCacheStore(QString folder, QByteArray key, VideoCacheServices services, QObject *parent = nullptr);
    ~VideoCacheStore() override;

    const QString &folder() const { return m_folder; }
    const QList<CachedVideo> &entries() const { return m_entries; }
    const QHash<QUuid, VideoCacheTransfer> &transfers() const { return m_transfers; }
    const QSet<SharedCacheKey> &pausedShares() const { return m_pausedShares; }
    const QList<LibraryVideo> &sharedVideos() const { return m_sharedVideos; }
    bool screening() const { return m_screening; }
    bool isJobRunning(const QUuid &transfer) const { return m_jobs.contains(transfer); }
    /// What the opening had to set aside, one sentence each.
    const QStringList &setAside() const { return m_setAside; }
    /// Whether leftover downloads of an earlier run are still being sealed.
    bool isSealingLeftovers() const { return !m_leftovers.isEmpty(); }

    // Transfers and copies of a library video.
    std::optional<VideoCacheTransfer> transferForVideo(const LibraryVideo &video) const;
    bool hasCachedCopy(const LibraryVideo &video) const;
    /// The copy in the entry folder `id`, as read from disk now.
    CachedVideo readEntry(const QUuid &id) const;
    /// Replaces the review in the entry's record. "视频版本已变化。" when the review is not of
    /// that copy or the entry is gone.
    void saveReview(const VideoReview &review, const CachedVideo &entry);

    // Planning.
    void syncWithLibrary(const QList<LibraryVideo> &videos, const std::shared_ptr<VideoLibrary> &library);
    void replan(const QDateTime &now);
    void discardTransfer(const QUuid &id);
    void noteMediaSource(const LibraryVideo &video, const QUrl &media, double duration) override;

    // Playback.
    bool allowsPlayback(const LibraryVideo &video) const override;
    std::optional<CachedPlayback> playbackInput(const LibraryVideo &video) override;
    void markDamaged(const QUuid &entry) override;

    // Reviews.
    std::optional<VideoReview> reviewForVideo(const LibraryVideo &video) const override;
    /// The copy holding review `version`, to be opened in the vault player for a parent.
    /// "审核视频已变化。" when no copy of the video holds it.
    CachedPlayback reviewInput(const LibraryVideo &video, const QUuid &version) const override;
    QCoro::Task<void> prepareReviewFile(QUuid version, QString file) override;
    VaultInput sealedReviewCopy(QUuid version) override;
    void applyReviewRequest(const SharedCacheRequest &request, const LibraryVideo &video) override;
    void startScreening();

    // The parents' requests.
    ReportedVideoCache reportedCache(const LibraryVideo &video) const override;
    void performSharedCacheAction(SharedCacheAction action, const LibraryVideo &video) override;
    void pauseTransfer(const QUuid &id);
    void resumeTransfer(const QUuid &id);
    void setSharePaused(bool paused, const SharedCacheKey &key);
    /// "此视频受审核限制。请移除视频库条目以撤回视频。" while a selected copy is under review or
    /// rejected and its video is still in the library.
    void removeCachedCopy(const QSet<QUuid> &ids);

    // Storage.
    /// The largest media file a download takes: the parents' setting, kept sealed in
    /// "size-limit", else the services' default.
    qint64 sizeLimit() const;
    /// Sets and keeps the size limit; downloads starting later use it. PairingFailure
    /// "缓存大小上限必须大于 0。" for a limit of 0 or less; the file's errors pass on and
    /// change nothing.
    void setSizeLimit(qint64 bytes);
    qint64 cachedBytes() const;
    qint64 transferBytes() const;
    static qint64 libraryBytes(const VideoLibrary &library);

signals:
    void entriesChanged();
    void transfersChanged();
    void pausedSharesChanged();
    void sharedVideosChanged();
    void screeningChanged();
    void sizeLimitChanged();

private:
    struct Job {
        CancellationToken cancel;
        QPointer<CacheDownload> download;
    };
    struct JobInputs {
        QUuid id;
        QString pending;
        std::optional<MediaSource> source;
        LibraryWebPage page;
        LibraryVideo video;
        QString entryFolder;
    };
    class JobFailure;

    // Opening.
    void loadPausedShares();
    void loadSizeLimit();
    void settlePending();
    void settlePendingItem(const QString &item, const QUuid &id);
    void setItemAside(const QString &item, const QString &reason);
    void listEntries();
    QCoro::Task<void> sealLeftovers();
    void adoptSealedFolder(const QString &item, const QUuid &id);

    // Jobs.
    void startJob(const VideoCacheTransfer &transfer, const std::optional<MediaSource> &source);
    QCoro::Task<void> runJob(JobInputs inputs, std::shared_ptr<Job> job);
    QCoro::Task<MediaSource> resolveSource(VideoCacheTransfer transfer, LibraryWebPage page, std::shared_ptr<Job> job);
    QCoro::Task<std::optional<CachePreview>> sealDownload(const JobInputs &inputs, double duration,
                                                         std::shared_ptr<Job> job);
    QCoro::Task<void> download(const JobInputs &inputs, const MediaSource &source, std::shared_ptr<Job> job);
    void adoptJobFolder(const JobInputs &inputs, const std::optional<CachePreview> &preview);
    void failJob(const JobInputs &inputs, const std::shared_ptr<Job> &job, std::exception_ptr failure);
    void endJob(const QUuid &id, const QString &pending);
    void updateTransfer(const QUuid &id, const std::function<void(VideoCacheTransfer &)> &change);
    bool stillShared(const LibraryVideo &video) const;

    // Screening.
    QCoro::Task<void> screenPending();
    QCoro::Task<VideoReview> screenOnce(QUuid version);
    bool storeScreeningResult(const QUuid &entry, const VideoReview &review);

    // Shared helpers.
    QString entryFolder(const QUuid &id) const;
    QString pendingFolder(const QUuid &id) const;
    bool isReviewLocked(const CachedVideo &entry, const QSet<QUuid> &ids) const;
    bool needsCache(const LibraryVideo &video) const;
    void setEntries(QList<CachedVideo> entries);
    bool isLeftoverOf(const LibraryVideo &video) const;

    QString m_folder;
    QByteArray m_key;
    VideoCacheServices m_services;
    QList<CachedVideo> m_entries;
    QHash<QUuid, VideoCacheTransfer> m_transfers;
    QHash<QUuid, std::shared_ptr<Job>> m_jobs;
    std::weak_ptr<VideoLibrary> m_sharedLibrary;
    QList<LibraryVideo> m_sharedVideos;
    QSet<SharedCacheKey> m_pausedShares;
    std::optional<QUuid> m_sharedJob;
    QHash<QUuid, MediaSource> m_playbackSources;
    bool m_screening = false;
    /// Set when the cache goes or the program ends: the running screener stops at its next frame.
    CancellationToken m_screeningStop;
    std::optional<qint64> m_sizeLimit;
    QStringList m_setAside;
    /// Pending folders with a complete download of an earlier run, sealed after opening.
    QList<QUuid> m_leftovers;
    /// The videos those leftovers are of: no second download is planned for them meanwhile.
    QHash<QUuid, SharedCacheKey> m_leftoverKeys;
};

} // namespace kivora
