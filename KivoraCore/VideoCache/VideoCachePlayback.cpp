/*
 * Decides whether a video may play and finds the sealed copy to play from. playbackInput asks
 * allowsPlayback first, then looks for an undamaged entry and checks its size; on a mismatch it
 * calls markDamaged and returns nothing.
 */
#include "KivoraCore/VideoCache/VideoCacheStore.h"

#include "KivoraCore/VideoCache/CacheSizes.h"

#include <QDir>
#include <QFile>

namespace kivora {

// True means that nothing forbids playback, not that a copy exists: a video without transfer,
// leftover or review also passes.
bool VideoCacheStore::allowsPlayback(const LibraryVideo &video) const
{
    if (const std::optional<VideoCacheTransfer> transfer = transferForVideo(video)) {
        if (transfer->phase.is(VideoCachePhase::Kind::verifying))
            return false;
        // Checked apart from the phase: a download still lying in the pending folder blocks
        // playback even if the transfer is, say, failed.
        if (QFileInfo::exists(QDir(pendingFolder(transfer->id)).filePath(QStringLiteral("download"))))
            return false;
    }
    // A download of an earlier run that is being sealed now.
    if (isLeftoverOf(video))
        return false;
    if (const std::optional<VideoReview> review = reviewForVideo(video))
        return review->allowsPlayback();
    return true;
}

std::optional<CachedPlayback> VideoCacheStore::playbackInput(const LibraryVideo &video)
{
    if (!allowsPlayback(video))
        return std::nullopt;
    const auto found = std::find_if(m_entries.cbegin(), m_entries.cend(), [&video](const CachedVideo &entry) {
        return !entry.damaged && entry.record && entry.record->belongsTo(video);
    });
    if (found == m_entries.cend())
        return std::nullopt;
    const QString folder = entryFolder(found->id);
    const CacheRecord &record = *found->record;
    // With 1000 encrypted bytes recorded and 900 on disk, the entry is marked damaged, and the
    // next syncWithLibrary no longer counts it as a copy.
    if (fileSize(QDir(folder).filePath(record.media.fileName())) != record.encryptedBytes) {
        markDamaged(found->id);
        return std::nullopt;
    }
    return CachedPlayback{found->id, VaultInput{record.media, folder, m_key}, record.duration,
                          record.review ? record.review->videoTrack : std::nullopt};
}

void VideoCacheStore::markDamaged(const QUuid &entry)
{
    const auto found = std::find_if(m_entries.cbegin(), m_entries.cend(),
                                    [&entry](const CachedVideo &candidate) { return candidate.id == entry; });
    if (found == m_entries.cend())
        return;
    QList<CachedVideo> entries = m_entries;
    entries[found - m_entries.cbegin()].damaged = true;
    setEntries(std::move(entries));
    // If the marker cannot be written, the flag set in m_entries above still holds.
    QFile marker(QDir(entryFolder(entry)).filePath(QStringLiteral("damaged")));
    if (marker.open(QIODevice::WriteOnly))
        marker.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace kivora
