#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/VideoCache/VideoCacheStore.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/ParentAccess/RunOffThread.h"
#include "KivoraCore/VideoCache/CacheSealedFile.h"
#include "KivoraCore/VideoCache/VideoCacheLog.h"

#include <QCoroFuture>

// g++ 12 gives a coroutine's frame the linkage of its function (GCC bug 101118), and in a
// unity batch this file is not the main file: it warns of the frame's lambdas, awaiters and
// Qt's logging holders as if they were members of a class in a header. Only for this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"

namespace kivora {

namespace {

constexpr int screeningAttempts = 2;

bool isChecking(const CachedVideo &entry)
{
    return entry.record && entry.record->review && entry.record->review->state == VideoReview::State::checking;
}

} // namespace

void VideoCacheStore::startScreening()
{
    if (m_screening)
        return;
    m_screening = true;
    emit screeningChanged();
    [[maybe_unused]] QCoro::Task<void> worker = screenPending();
}

QCoro::Task<VideoReview> VideoCacheStore::screenOnce(QUuid version)
{
    // Taken before the first wait: the cache may be gone when it ends.
    const VideoCacheServices::FileScreener screen = m_services.screenFile;
    const CancellationToken stop = m_screeningStop;
    // The screener reads the sealed copy itself, one chunk at a time: the copy the screening
    // holds back from the child never lies plain in the child's account, not even at a quit.
    const VaultInput copy = sealedReviewCopy(version);
    QFuture<VideoReview> screening = runOffThread([screen, copy, version, stop] {
        if (!screen)
            throw PairingFailure(QStringLiteral("视频检查模型不可用。"));
        return screen(copy, version, stop);
    });
    VideoReview review = co_await screening;
    co_return review;
}

QCoro::Task<void> VideoCacheStore::screenPending()
{
    QPointer<VideoCacheStore> self(this);
    const CancellationToken stop = m_screeningStop;
    for (;;) {
        const auto next = std::find_if(m_entries.cbegin(), m_entries.cend(), isChecking);
        if (next == m_entries.cend())
            break;
        const QUuid entry = next->id;
        VideoReview review = *next->record->review;
        std::optional<VideoReview> result;
        for (int attempt = 0; attempt < screeningAttempts && !result; ++attempt) {
            try {
                result = co_await screenOnce(review.version);
                // A screener that decides nothing is a failed attempt, never an endless loop.
                if (result->state == VideoReview::State::checking || result->version != review.version)
                    result.reset();
            } catch (const std::exception &error) {
                qCInfo(lcVideoCache) << "Screening attempt failed:" << error.what();
            }
            // A screening stopped by the program's end is no failed attempt: it runs again at the
            // next start.
            if (!self || stop.isCancelled())
                co_return;
        }
        if (!result) {
            result = review;
            result->state = VideoReview::State::failed;
        }
        if (!storeScreeningResult(entry, *result))
            break;
    }
    m_screening = false;
    emit screeningChanged();
}

bool VideoCacheStore::storeScreeningResult(const QUuid &entry, const VideoReview &review)
{
    const auto found = std::find_if(m_entries.cbegin(), m_entries.cend(),
                                    [&entry](const CachedVideo &candidate) { return candidate.id == entry; });
    if (found == m_entries.cend())
        return true;
    try {
        saveReview(review, *found);
        return true;
    } catch (const std::exception &error) {
        qCWarning(lcVideoCache) << "Could not store a screening result:" << error.what();
        return false;
    }
}

} // namespace kivora

#pragma GCC diagnostic pop
