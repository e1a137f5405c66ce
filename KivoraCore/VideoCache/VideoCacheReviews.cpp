/*
 * Finds the review that governs a video, gives access to copies under review and applies review
 * requests. Copies are looked up by review version, so a request for a version that has since been
 * replaced throws instead of reaching another copy. reviewInput and sealedReviewCopy hand out the
 * sealed file with its key, while prepareReviewFile writes a plain file on another thread.
 * applyReviewRequest saves the changed review and then starts the screening.
 */
#include "KivoraCore/VideoCache/VideoCacheStore.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/ParentAccess/RunOffThread.h"
#include "KivoraCore/Video/VaultReader.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace kivora {

namespace {

constexpr qint64 reviewReadLength = 262'144;

QString reviewCopyChangedText()
{
    return QStringLiteral("审核视频已变化。");
}

/// Writes the plaintext of the copy described by `record` in `folder` into `destination`
/// (mode 0600). A partly written destination is removed again on failure.
void writeReviewFile(const CacheRecord &record, const QString &folder, const QByteArray &key,
                     const QString &destination)
{
    // Opened before the old destination is removed: if this throws, that file is left as it was.
    VaultReader reader(record.media, folder, key);
    // O_EXCL below refuses an existing file, so one from an earlier attempt has to go first.
    // Creating the file with 0600 leaves no moment with wider permissions.
    QFile::remove(destination);
    const int fd = ::open(QFile::encodeName(destination).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw PairingFailure(QStringLiteral("无法准备审核文件。"));
    QFile out;
    // On success QFile owns the descriptor and closes it; on failure it must be closed by hand.
    if (!out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        QFile::remove(destination);
        throw PairingFailure(QStringLiteral("无法准备审核文件。"));
    }
    try {
        QByteArray buffer(reviewReadLength, '\0');
        // With full reads, 600,000 bytes take three rounds: twice 262,144, then 75,712. A read
        // that returns nothing before media.size is reached means that the sealed file is too
        // short.
        while (reader.position() < record.media.size) {
            const qint64 count = reader.read(buffer.data(), buffer.size());
            if (count < 1)
                throw PairingFailure(QStringLiteral("视频文件不完整。"));
            if (out.write(buffer.constData(), std::min(count, reviewReadLength)) != std::min(count, reviewReadLength))
                throw PairingFailure(QStringLiteral("无法准备审核文件。"));
        }
        out.close();
    } catch (...) {
        // Plain video content never outlives a failed attempt.
        out.close();
        QFile::remove(destination);
        throw;
    }
}

} // namespace

// A review that forbids playback wins over one that allows it, whatever their order: with an
// allowed first copy and a blocked second one, the second review is returned. The first allowing
// review counts only if none forbids.
std::optional<VideoReview> VideoCacheStore::reviewForVideo(const LibraryVideo &video) const
{
    std::optional<VideoReview> first;
    for (const CachedVideo &entry : m_entries) {
        if (!entry.record || !entry.record->review || !entry.record->belongsTo(video))
            continue;
        if (!entry.record->review->allowsPlayback())
            return entry.record->review;
        if (!first)
            first = entry.record->review;
    }
    return first;
}

// Does not ask allowsPlayback, so a copy held back from normal playback can still be opened for
// its review.
CachedPlayback VideoCacheStore::reviewInput(const LibraryVideo &video, const QUuid &version) const
{
    for (const CachedVideo &entry : m_entries) {
        if (entry.record && entry.record->belongsTo(video) && entry.record->review
            && entry.record->review->version == version)
            return CachedPlayback{entry.id, VaultInput{entry.record->media, entryFolder(entry.id), m_key},
                                  entry.record->duration, entry.record->review->videoTrack};
    }
    throw PairingFailure(reviewCopyChangedText());
}

VaultInput VideoCacheStore::sealedReviewCopy(QUuid version)
{
    for (const CachedVideo &entry : m_entries) {
        if (entry.record && entry.record->review && entry.record->review->version == version)
            return VaultInput{entry.record->media, entryFolder(entry.id), m_key};
    }
    throw PairingFailure(reviewCopyChangedText());
}

QCoro::Task<void> VideoCacheStore::prepareReviewFile(QUuid version, QString file)
{
    const auto found = std::find_if(m_entries.cbegin(), m_entries.cend(), [&version](const CachedVideo &entry) {
        return entry.record && entry.record->review && entry.record->review->version == version;
    });
    if (found == m_entries.cend())
        throw PairingFailure(reviewCopyChangedText());
    // Record, folder and key are copied for the worker thread, because m_entries may change while
    // it writes.
    const CacheRecord record = *found->record;
    const QString folder = entryFolder(found->id);
    const QByteArray key = m_key;
    // A named future: GCC 12 mishandles a temporary lambda inside a co_await expression.
    QFuture<void> writing = runOffThread([record, folder, key, file] { writeReviewFile(record, folder, key, file); });
    co_await writing;
}

void VideoCacheStore::applyReviewRequest(const SharedCacheRequest &request, const LibraryVideo &video)
{
    const auto found = std::find_if(m_entries.cbegin(), m_entries.cend(), [&](const CachedVideo &entry) {
        if (!entry.record || !entry.record->belongsTo(video))
            return false;
        // A copy without a review equals a request without a version here; the check below then
        // rejects it.
        const std::optional<QUuid> version
            = entry.record->review ? std::optional(entry.record->review->version) : std::nullopt;
        return version == request.version;
    });
    if (found == m_entries.cend() || !found->record->review)
        throw PairingFailure(QStringLiteral("视频版本已变化。"));
    const CachedVideo entry = *found;
    VideoReview review = *entry.record->review;
    // Applied to a copy, so m_entries keeps the old review if this throws.
    review.apply(request);
    saveReview(review, entry);
    // Picks up the copy if the request set it back to checking. A screening already running finds
    // it in its own loop.
    startScreening();
}

} // namespace kivora
