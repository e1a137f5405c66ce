/*
 * Reports the cache state of a video and carries out requests to download, pause or remove shared
 * copies. The requests work through transfers and the stored set of paused shares: pausing and
 * removing record the pause before they touch a transfer or copy, because syncWithLibrary reads
 * that set when it recreates a missing transfer. resumeTransfer clears the pause and queues the
 * transfer again. Copies held back by a review stay until their video has left the library.
 */
#include "KivoraCore/VideoCache/VideoCacheStore.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/VideoCache/CacheSealedFile.h"

#include <QDir>
#include <QJsonArray>

namespace kivora {

namespace {

// Byte counts are given only where they mean progress: 40 of 100 bytes while downloading become
// {downloading, 40, 100}, while verifying passes on the received bytes with a total of 0. Only a
// failed transfer carries a message.
ReportedVideoCache reportedTransfer(const VideoCacheTransfer &transfer)
{
    using K = VideoCachePhase::Kind;
    using R = ReportedCachePhase;
    switch (transfer.phase.kind) {
    case K::queued:
        return {R::queued, 0, 0, std::nullopt};
    case K::preparing:
        return {R::preparing, 0, 0, std::nullopt};
    case K::downloading:
        return {R::downloading, transfer.received, transfer.expected, std::nullopt};
    case K::verifying:
        return {R::verifying, transfer.received, 0, std::nullopt};
    case K::onlineOnly:
        return {R::onlineOnly, 0, 0, std::nullopt};
    case K::paused:
        return {R::paused, 0, 0, std::nullopt};
    case K::failed:
        return {R::failed, 0, 0, transfer.phase.message};
    }
    return {R::missing, 0, 0, std::nullopt};
}

} // namespace

ReportedVideoCache VideoCacheStore::reportedCache(const LibraryVideo &video) const
{
    if (const VaultMedia *media = video.vaultMedia())
        return {ReportedCachePhase::imported, media->size, 0, std::nullopt};
    // An undamaged copy wins over a transfer of the same video. A copy that its review keeps from
    // playing is still reported as cached.
    for (const CachedVideo &entry : m_entries) {
        if (!entry.damaged && entry.record && entry.record->belongsTo(video))
            return {ReportedCachePhase::cached, entry.bytes, 0, std::nullopt};
    }
    if (const std::optional<VideoCacheTransfer> transfer = transferForVideo(video))
        return reportedTransfer(*transfer);
    return {ReportedCachePhase::missing, 0, 0, std::nullopt};
}

void VideoCacheStore::performSharedCacheAction(SharedCacheAction action, const LibraryVideo &video)
{
    const QString goneText = QStringLiteral("这个家庭分享已从这台电脑移除。");
    const std::optional<SharedCacheKey> key = SharedCacheKey::of(video);
    if (!video.usesCache() || !key)
        throw PairingFailure(goneText);
    // Matched by key, not by the whole video, so other changed details of the listed entry do not
    // matter.
    const bool listed = std::any_of(m_sharedVideos.cbegin(), m_sharedVideos.cend(), [&key](const LibraryVideo &other) {
        return other.usesCache() && SharedCacheKey::of(other) == key;
    });
    if (!listed)
        throw PairingFailure(goneText);
    using K = VideoCachePhase::Kind;
    switch (action) {
    case SharedCacheAction::download: {
        if (hasCachedCopy(video))
            return;
        // Creates the transfer if it is missing. For a paused share it arrives as paused, which is
        // why the resume below follows. A key covered by m_leftoverKeys gets none, and the request
        // then throws.
        syncWithLibrary(m_sharedVideos, m_sharedLibrary.lock());
        const std::optional<VideoCacheTransfer> transfer = transferForVideo(video);
        if (!transfer)
            throw PairingFailure(QStringLiteral("暂时无法创建缓存任务。"));
        if (transfer->phase.is(K::failed) || transfer->phase.is(K::onlineOnly) || transfer->phase.is(K::paused))
            resumeTransfer(transfer->id);
        return;
    }
    case SharedCacheAction::pause: {
        const std::optional<VideoCacheTransfer> transfer = transferForVideo(video);
        if (transfer && !transfer->phase.is(K::paused))
            pauseTransfer(transfer->id);
        return;
    }
    case SharedCacheAction::remove: {
        // Comes before the removal: removeCachedCopy syncs with the library afterwards, and an
        // unpaused share would be queued for download again at once.
        setSharePaused(true, *key);
        if (const std::optional<VideoCacheTransfer> transfer = transferForVideo(video);
            transfer && !transfer->phase.is(K::paused))
            pauseTransfer(transfer->id);
        QSet<QUuid> copies;
        for (const CachedVideo &entry : std::as_const(m_entries)) {
            // Damaged copies are collected too, unlike in the search for a playable one.
            if (entry.record && entry.record->belongsTo(video))
                copies.insert(entry.id);
        }
        removeCachedCopy(copies);
        return;
    }
    default:
        throw PairingFailure(QStringLiteral("需要审核版本。"));
    }
}

void VideoCacheStore::pauseTransfer(const QUuid &id)
{
    const auto found = m_transfers.constFind(id);
    if (found == m_transfers.cend())
        return;
    // A copy, since discardTransfer removes the element that `found` points to.
    const LibraryVideo video = found->video;
    if (needsCache(video)) {
        setSharePaused(true, *SharedCacheKey::of(video));
        discardTransfer(id);
        // The paused transfer gets a new id, so a late updateTransfer from the cancelled job finds
        // nothing to change. Its byte counts start again at 0.
        const QUuid fresh = QUuid::createUuid();
        m_transfers.insert(fresh, VideoCacheTransfer{fresh, video, VideoCachePhase{VideoCachePhase::Kind::paused}, 0, 0});
        emit transfersChanged();
    } else {
        discardTransfer(id);
    }
    // Lets another due video start if no shared job holds the queue.
    replan(QDateTime::currentDateTimeUtc());
}

void VideoCacheStore::resumeTransfer(const QUuid &id)
{
    const auto found = m_transfers.constFind(id);
    if (found == m_transfers.cend() || !needsCache(found->video))
        return;
    setSharePaused(false, *SharedCacheKey::of(found->video));
    // Applies to failed transfers as well, which then no longer wait for their retry time.
    updateTransfer(id, [](VideoCacheTransfer &t) { t.phase = VideoCachePhase{VideoCachePhase::Kind::queued}; });
    replan(QDateTime::currentDateTimeUtc());
}

void VideoCacheStore::setSharePaused(bool paused, const SharedCacheKey &key)
{
    // The change is made on a copy and written to disk before m_pausedShares takes it over. If
    // writing throws, memory still matches the stored file and no signal goes out.
    QSet<SharedCacheKey> shares = m_pausedShares;
    if (paused)
        shares.insert(key);
    else
        shares.remove(key);
    if (shares == m_pausedShares)
        return;
    QJsonArray keys;
    for (const SharedCacheKey &share : std::as_const(shares))
        keys.append(share.toJson());
    CacheSealedFile::writeAtomically(QDir(m_folder).filePath(QStringLiteral("paused-shares")), keys, m_key,
                                     std::nullopt);
    m_pausedShares = std::move(shares);
    emit pausedSharesChanged();
}

bool VideoCacheStore::isReviewLocked(const CachedVideo &entry, const QSet<QUuid> &ids) const
{
    if (!ids.contains(entry.id) || !entry.record || !entry.record->review || entry.record->review->allowsPlayback())
        return false;
    const std::shared_ptr<VideoLibrary> library = m_sharedLibrary.lock();
    // Without a library nobody can tell whether the video was removed from it, so the copy stays
    // locked.
    if (!library)
        return true;
    const QList<LibraryVideo> videos = library->videos();
    return std::any_of(videos.cbegin(), videos.cend(),
                       [&entry](const LibraryVideo &video) { return entry.record->belongsTo(video); });
}

void VideoCacheStore::removeCachedCopy(const QSet<QUuid> &ids)
{
    // All entries are checked before the first is deleted, so one locked copy stops the whole
    // request with nothing removed.
    if (std::any_of(m_entries.cbegin(), m_entries.cend(),
                    [&](const CachedVideo &entry) { return isReviewLocked(entry, ids); }))
        throw PairingFailure(QStringLiteral("此视频受审核限制。请移除视频库条目以撤回视频。"));
    // A copy, because setEntries replaces m_entries inside the loop.
    const QList<CachedVideo> snapshot = m_entries;
    for (const CachedVideo &entry : snapshot) {
        if (!ids.contains(entry.id))
            continue;
        if (entry.record && std::any_of(m_sharedVideos.cbegin(), m_sharedVideos.cend(),
                                        [&entry](const LibraryVideo &v) { return entry.record->belongsTo(v); })) {
            setSharePaused(true, SharedCacheKey::of(*entry.record));
            for (const VideoCacheTransfer &transfer : std::as_const(m_transfers)) {
                if (transfer.video.id == entry.record->videoID && transfer.video.sharedFamily == entry.record->family
                    && transfer.video.source == LibrarySource(entry.record->page)) {
                    pauseTransfer(transfer.id);
                    // pauseTransfer has changed m_transfers, so the loop over it must not go on.
                    break;
                }
            }
        }
        if (m_services.closeTabs)
            m_services.closeTabs(entry.id);
        const QString folder = entryFolder(entry.id);
        // On failure the entry stays in m_entries, while copies handled earlier in the loop are
        // already gone.
        if (QFileInfo::exists(folder) && !QDir(folder).removeRecursively())
            throw PairingFailure(QStringLiteral("无法删除缓存的视频。"));
        QList<CachedVideo> entries = m_entries;
        entries.removeIf([&entry](const CachedVideo &candidate) { return candidate.id == entry.id; });
        setEntries(std::move(entries));
        // The key is now uncovered, so a share that is still listed gets a new transfer, paused
        // because of the step above.
        syncWithLibrary(m_sharedVideos, m_sharedLibrary.lock());
    }
}

} // namespace kivora
