/*
 * Keeps a transfer for each shared web video that still lacks a usable copy, and starts these
 * transfers one at a time. syncWithLibrary drops transfers that no longer match the library, adds
 * the missing ones and ends in replan, which hands the first due video to startJob.
 * noteMediaSource brings in a ready media address: for a shared video it goes to the waiting
 * transfer, for another video it starts a job at once, outside the queue. m_sharedJob marks the
 * queue as busy and is set before startJob runs.
 */
#include "KivoraCore/VideoCache/VideoCacheStore.h"

#include "KivoraCore/VideoCache/CacheDownload.h"

#include <QDir>

namespace kivora {

namespace {

bool hasWebPage(const LibraryVideo &video)
{
    return std::holds_alternative<LibraryWebPage>(video.source);
}

/// A transfer the planner may start now: waiting, or failed and due again.
bool isDue(const VideoCacheTransfer &transfer, const QDateTime &now)
{
    // A retry time equal to `now` already counts as due. Paused and onlineOnly transfers are never
    // due.
    return transfer.phase.is(VideoCachePhase::Kind::queued)
           || (transfer.phase.is(VideoCachePhase::Kind::failed) && transfer.phase.retryAfter <= now);
}

} // namespace

bool VideoCacheStore::needsCache(const LibraryVideo &video) const
{
    // Callers dereference SharedCacheKey::of(video) unchecked once this holds.
    return video.usesCache() && hasWebPage(video);
}

void VideoCacheStore::updateTransfer(const QUuid &id, const std::function<void(VideoCacheTransfer &)> &change)
{
    const auto found = m_transfers.find(id);
    if (found == m_transfers.end())
        return;
    // Comparing with the old value keeps a change that alters nothing from emitting a signal.
    const VideoCacheTransfer before = *found;
    change(*found);
    if (!(*found == before))
        emit transfersChanged();
}

void VideoCacheStore::syncWithLibrary(const QList<LibraryVideo> &videos, const std::shared_ptr<VideoLibrary> &library)
{
    m_sharedLibrary = library;
    // Callers may pass m_sharedVideos itself; the lists are then equal and nothing is reassigned
    // while it is being read.
    if (m_sharedVideos != videos) {
        m_sharedVideos = videos;
        emit sharedVideosChanged();
    }
    QHash<QUuid, LibraryVideo> byID;
    for (const LibraryVideo &video : videos)
        byID.insert(video.id, video);

    // A copy, because discardTransfer removes from m_transfers during the loop.
    const QList<VideoCacheTransfer> snapshot = m_transfers.values();
    for (const VideoCacheTransfer &transfer : snapshot) {
        const auto listed = byID.constFind(transfer.video.id);
        // A listed video keeps its transfer only while family and source are unchanged: a new page
        // address under the same id drops the old transfer, and the loop below adds a fresh one.
        // An unlisted video keeps it only if it does not use the shared cache.
        const bool keep = listed != byID.cend()
                              ? transfer.video.usesCache() && transfer.video.sharedFamily == listed->sharedFamily
                                    && transfer.video.source == listed->source
                              : !transfer.video.usesCache();
        if (!keep)
            discardTransfer(transfer.id);
    }

    QSet<SharedCacheKey> covered;
    for (const VideoCacheTransfer &transfer : std::as_const(m_transfers)) {
        if (needsCache(transfer.video))
            covered.insert(*SharedCacheKey::of(transfer.video));
    }
    // A damaged copy does not cover its key, so the video gets a new transfer.
    for (const CachedVideo &entry : std::as_const(m_entries)) {
        if (!entry.damaged && entry.record)
            covered.insert(SharedCacheKey::of(*entry.record));
    }
    for (const SharedCacheKey &key : std::as_const(m_leftoverKeys))
        covered.insert(key);

    bool added = false;
    for (const LibraryVideo &video : videos) {
        if (!needsCache(video))
            continue;
        const SharedCacheKey key = *SharedCacheKey::of(video);
        if (covered.contains(key))
            continue;
        // Also stops a second listed video with an equal key from getting its own transfer.
        covered.insert(key);
        const VideoCachePhase phase{m_pausedShares.contains(key) ? VideoCachePhase::Kind::paused
                                                                 : VideoCachePhase::Kind::queued};
        const QUuid id = QUuid::createUuid();
        m_transfers.insert(id, VideoCacheTransfer{id, video, phase, 0, 0});
        added = true;
    }
    if (added)
        emit transfersChanged();
    replan(QDateTime::currentDateTimeUtc());
}

void VideoCacheStore::replan(const QDateTime &now)
{
    if (m_sharedJob)
        return;
    QHash<QUuid, VideoCacheTransfer> managed;
    for (const VideoCacheTransfer &transfer : std::as_const(m_transfers)) {
        if (transfer.video.usesCache())
            managed.insert(transfer.video.id, transfer);
    }
    // Walks the library's order, as a hash has none. With A paused, B failed and due since 12:00,
    // and C queued, a call at 12:05 starts B and returns.
    for (const LibraryVideo &video : std::as_const(m_sharedVideos)) {
        const auto found = managed.constFind(video.id);
        if (found == managed.cend() || !isDue(*found, now))
            continue;
        // Set first: startJob emits transfersChanged, and a replan called from there must find the
        // queue busy.
        m_sharedJob = found->id;
        std::optional<MediaSource> source;
        if (m_playbackSources.contains(found->id))
            source = m_playbackSources.take(found->id);
        startJob(*found, source);
        return;
    }
}

void VideoCacheStore::startJob(const VideoCacheTransfer &transfer, const std::optional<MediaSource> &source)
{
    const LibraryWebPage *page = std::get_if<LibraryWebPage>(&transfer.video.source);
    if (!page)
        return;
    updateTransfer(transfer.id, [&source](VideoCacheTransfer &t) {
        t.phase = VideoCachePhase{source ? VideoCachePhase::Kind::downloading : VideoCachePhase::Kind::preparing};
    });
    auto job = std::make_shared<Job>();
    // Registered before the coroutine starts, so that discardTransfer can find and cancel it.
    m_jobs.insert(transfer.id, job);
    JobInputs inputs{transfer.id, pendingFolder(transfer.id), source, *page, transfer.video, entryFolder(transfer.id)};
    [[maybe_unused]] QCoro::Task<void> running = runJob(std::move(inputs), job);
}

void VideoCacheStore::discardTransfer(const QUuid &id)
{
    if (const std::shared_ptr<Job> job = m_jobs.value(id)) {
        job->cancel.cancel();
        if (job->download)
            job->download->cancel();
    }
    if (m_transfers.remove(id) > 0)
        emit transfersChanged();
    m_playbackSources.remove(id);
}

void VideoCacheStore::noteMediaSource(const LibraryVideo &video, const QUrl &media, double duration)
{
    if (!hasWebPage(video) || !isCompleteHTTPSAddress(media))
        return;
    if (playbackInput(video))
        return;
    const std::optional<VideoCacheTransfer> transfer = transferForVideo(video);
    if (video.usesCache()) {
        using K = VideoCachePhase::Kind;
        if (!transfer || transfer->phase.is(K::downloading) || transfer->phase.is(K::verifying)
            || transfer->phase.is(K::paused))
            return;
        // A new address overrides the retry time: the transfer is queued again without waiting for
        // retryAfter.
        if (transfer->phase.is(K::failed) || transfer->phase.is(K::onlineOnly))
            updateTransfer(transfer->id, [](VideoCacheTransfer &t) { t.phase = VideoCachePhase{K::queued}; });
        // Stored before replan, which takes it if this transfer is next. If another job is
        // running, the address waits here.
        m_playbackSources.insert(transfer->id, MediaSource{media, duration});
        replan(QDateTime::currentDateTimeUtc());
        return;
    }
    if (transfer) {
        if (!transfer->phase.is(VideoCachePhase::Kind::failed))
            return;
        discardTransfer(transfer->id);
    }
    // A failed transfer is replaced under a new id, which also gives the new attempt its own
    // folders.
    const QUuid id = QUuid::createUuid();
    const VideoCacheTransfer started{id, video, VideoCachePhase{VideoCachePhase::Kind::downloading}, 0, 0};
    m_transfers.insert(id, started);
    emit transfersChanged();
    startJob(started, MediaSource{media, duration});
}

} // namespace kivora
