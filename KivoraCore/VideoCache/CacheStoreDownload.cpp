/*
 * Turns a finished plain download into a sealed copy with its record, inside the pending folder.
 * The order is seal, preview, record, then deletion of the plain file, so an error on the way
 * leaves "download" in place. A failed preview does not stop the storing; it only decides the
 * review state and which duration is recorded.
 */
#include "KivoraCore/VideoCache/CacheStoreDownload.h"

#include "KivoraCore/Foundation/OperationCancelled.h"
#include "KivoraCore/VideoCache/CacheRecord.h"
#include "KivoraCore/VideoCache/CacheSealedFile.h"
#include "KivoraCore/VideoCache/CacheSizes.h"
#include "KivoraPlatform/Files/FileError.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cmath>

namespace kivora {

namespace {

bool isKnownDuration(double seconds)
{
    return std::isfinite(seconds) && seconds > 0;
}

std::optional<CachePreview> previewOf(const VaultInput &input, const VideoCacheServices::PreviewMaker &preview)
{
    if (!preview)
        return std::nullopt;
    try {
        return preview(input, true);
    } catch (const std::exception &) {
        // A copy that does not decode to its end is still stored, under review "failed".
        return std::nullopt;
    }
}

} // namespace

VideoReview::State firstReviewState(const std::optional<CachePreview> &preview, double expectedDuration)
{
    if (!preview)
        return VideoReview::State::failed;
    if (!isKnownDuration(expectedDuration))
        return VideoReview::State::checking;
    // The 2 s floor holds up to about 133 s. For 600 s expected the tolerance is 9 s: a measured
    // 592 s gives checking, 590 s gives failed. A difference of exactly the tolerance still
    // passes.
    const double tolerance = std::max(0.015 * expectedDuration, 2.0);
    return std::abs(preview->duration - expectedDuration) > tolerance ? VideoReview::State::failed
                                                                      : VideoReview::State::checking;
}

std::optional<CachePreview> storeDownload(const QUuid &transfer, const LibraryVideo &video, const LibraryWebPage &page,
                                          const QString &folder, const QByteArray &key, double expectedDuration,
                                          const VideoCacheServices::PreviewMaker &preview,
                                          const std::optional<CancellationToken> &cancel)
{
    const QDir dir(folder);
    const QString download = dir.filePath(QStringLiteral("download"));
    const VaultMedia media = VaultMedia::store(download, folder, key, cancel);
    // Checked between the two long steps, so a cancelled job does not go on to make a preview.
    if (cancel && cancel->isCancelled())
        throw OperationCancelled();
    // The preview is made from the sealed file, so it also shows that the stored copy can be
    // opened and decoded.
    const std::optional<CachePreview> made = previewOf(VaultInput{media, folder, key}, preview);

    CacheRecord record;
    record.videoID = video.id;
    record.family = video.sharedFamily;
    record.page = page;
    record.name = video.name;
    record.media = media;
    record.encryptedBytes = fileSize(dir.filePath(media.fileName()));
    // The measured length wins. Without it the expected one is kept, and NaN, infinite or negative
    // values become 0.
    if (made)
        record.duration = made->duration;
    else
        record.duration = std::isfinite(expectedDuration) && expectedDuration >= 0 ? expectedDuration : 0;
    record.review = VideoReview{media.id, firstReviewState(made, expectedDuration), {}};
    // Bound to the transfer's UUID, so the record can only be opened with that same id later.
    CacheSealedFile::writeInPlace(dir.filePath(QStringLiteral("record")), record.toJson(), key, transfer);

    // A failed removal is an error only if the plain file is still there.
    if (!QFile::remove(download) && QFile::exists(download))
        throw FileError::fromErrno(QStringLiteral("remove"), download, errno ? errno : EIO);
    return made;
}

} // namespace kivora
