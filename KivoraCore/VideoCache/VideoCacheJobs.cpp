/*
 * Runs one cache transfer from finding the media address to the finished entry. runJob is the
 * path: resolveSource, download and sealDownload are awaited in turn, then adoptJobFolder moves
 * the folder into the cache. Any exception on the way is kept and handed to failJob, and endJob
 * then clears up after success and failure alike. The store can be destroyed or the job cancelled
 * during a wait, so runJob checks both after each one before it touches members again. Downloading
 * and sealing work in the pending folder, which becomes an entry only by the final rename.
 */
#include "KivoraCore/VideoCache/VideoCacheStore.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/OperationCancelled.h"
#include "KivoraCore/ParentAccess/RunOffThread.h"
#include "KivoraCore/VideoCache/CacheDownload.h"
#include "KivoraCore/VideoCache/CacheFolders.h"
#include "KivoraCore/VideoCache/CacheSealedFile.h"
#include "KivoraCore/VideoCache/CacheSizes.h"
#include "KivoraCore/VideoCache/CacheStoreDownload.h"
#include "KivoraCore/VideoCache/VideoCacheLog.h"
#include "KivoraPlatform/Files/FileError.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <cmath>

// g++ 12 gives a coroutine's frame the linkage of its function (GCC bug 101118), and in a
// unity batch this file is not the main file: it warns of the frame's lambdas, awaiters and
// Qt's logging holders as if they were members of a class in a header. Only for this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"

namespace kivora {

namespace {

/// A failed transfer is tried again this long after its failure.
constexpr qint64 retryDelaySeconds = 300;
/// Progress reaches the transfer at most this often.
constexpr qint64 progressIntervalMs = 200;

void throwIfCancelled(const CancellationToken &cancel)
{
    if (cancel.isCancelled())
        throw OperationCancelled();
}

QString failureText(std::exception_ptr failure)
{
    // Rethrowing is the only way to get at the exception behind an exception_ptr.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("缓存视频时出现未知错误。");
    }
}

/// The duration a descriptor keeps: any finite number (negative ones too), else 0.
double descriptorDuration(double seconds)
{
    return std::isfinite(seconds) ? seconds : 0;
}

} // namespace

QCoro::Task<void> VideoCacheStore::runJob(JobInputs inputs, std::shared_ptr<Job> job)
{
    // Turns null when the store is destroyed; after a co_await, `this` may be used only if this is
    // still set.
    QPointer<VideoCacheStore> self(this);
    std::exception_ptr failure;
    try {
        throwIfCancelled(job->cancel);
        MediaSource source;
        if (inputs.source) {
            source = *inputs.source;
        } else {
            // The transfer may have left the list by now; a fresh one with the same id and video
            // then stands in for it.
            const VideoCacheTransfer transfer = m_transfers.value(inputs.id, VideoCacheTransfer{inputs.id, inputs.video});
            source = co_await resolveSource(transfer, inputs.page, job);
        }
        if (!self)
            co_return;
        throwIfCancelled(job->cancel);
        updateTransfer(inputs.id, [](VideoCacheTransfer &t) { t.phase = VideoCachePhase{VideoCachePhase::Kind::downloading}; });
        // A folder left by an earlier attempt of this transfer would fail every retry.
        if (QFileInfo::exists(inputs.pending))
            CacheFolders::clearExcept(inputs.pending, {});
        CacheFolders::makePrivateFolder(inputs.pending, false);
        const DownloadDescriptor descriptor{inputs.video, descriptorDuration(source.duration)};
        // Written before the first byte is fetched, so a download cut short by a restart already
        // has its video and duration beside it.
        CacheSealedFile::writeAtomically(QDir(inputs.pending).filePath(QStringLiteral("descriptor")),
                                         descriptor.toJson(), m_key, inputs.id);
        co_await download(inputs, source, job);
        if (!self)
            co_return;
        throwIfCancelled(job->cancel);
        // Taken from the file because the last progress report may still have been waiting for its
        // interval when the download ended.
        const qint64 received = fileSize(QDir(inputs.pending).filePath(QStringLiteral("download")));
        updateTransfer(inputs.id, [received](VideoCacheTransfer &t) {
            t.received = received;
            t.phase = VideoCachePhase{VideoCachePhase::Kind::verifying};
        });
        if (m_services.closeLibraryTab)
            m_services.closeLibraryTab(inputs.video.id);
        const std::optional<CachePreview> preview = co_await sealDownload(inputs, source.duration, job);
        if (!self)
            co_return;
        throwIfCancelled(job->cancel);
        adoptJobFolder(inputs, preview);
    } catch (...) {
        // Only stored here: the handling needs the store, and the exception may come from a wait
        // that the store did not survive.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        failJob(inputs, job, failure);
    // Comes after adoptJobFolder or failJob, so the transfer already shows its outcome when endJob
    // plans the next job.
    endJob(inputs.id, inputs.pending);
}

QCoro::Task<VideoCacheStore::MediaSource> VideoCacheStore::resolveSource(VideoCacheTransfer transfer,
                                                                         LibraryWebPage page, std::shared_ptr<Job> job)
{
    QPointer<VideoCacheStore> self(this);
    CachePageProbe probe;
    if (m_services.probePage) {
        // A copy in the coroutine's frame, so the callable outlives the store if that goes away
        // during the wait.
        VideoCacheServices::PageProber prober = m_services.probePage;
        probe = co_await prober(page, !transfer.video.coverID.has_value(), !transfer.video.duration.has_value(), true);
    }
    // `self` is tested first; a destroyed store ends the job in the same way as a cancelled one.
    if (!self || job->cancel.isCancelled())
        throw OperationCancelled();
    // Saved before the address is judged, so a page without a usable media address still gives the
    // library its cover and duration.
    if (const std::shared_ptr<VideoLibrary> library = m_sharedLibrary.lock())
        library->savePreview(transfer.video, probe.cover, probe.duration);
    // A source noted from playback goes before the probe's result, even when the probe says online
    // only. It is taken out, so it serves one attempt.
    if (m_playbackSources.contains(transfer.id))
        co_return m_playbackSources.take(transfer.id);
    if (probe.onlineOnly)
        throw CacheOnlineOnly();
    // The duration is the probe's, else the video's own, else 0, which firstReviewState treats as
    // unknown and does not compare.
    if (probe.media)
        co_return MediaSource{*probe.media, probe.duration.value_or(transfer.video.duration.value_or(0))};
    throw PairingFailure(QStringLiteral("暂时未取得视频地址"));
}

QCoro::Task<void> VideoCacheStore::download(const JobInputs &inputs, const MediaSource &source,
                                            std::shared_ptr<Job> job)
{
    const QUuid id = inputs.id;
    CacheDownloadLimits limits = m_services.limits;
    // Replaces the configured maximum with the store's limit as it stands when this download
    // starts.
    limits.maxBytes = sizeLimit();
    auto transfer = std::make_unique<CacheDownload>(source.media, QDir(inputs.pending).filePath(QStringLiteral("download")),
                                                    limits);
    job->download = transfer.get();
    // At most one copy into the transfer per interval; the newest pair that came too early is
    // shown when the interval ends, so a download that pauses still shows where it stands.
    QElapsedTimer clock;
    // Zero lets the first report through at once.
    qint64 nextProgress = 0;
    std::optional<std::pair<qint64, qint64>> waiting;
    QTimer flush;
    flush.setSingleShot(true);
    const auto show = [this, id, &clock, &nextProgress](qint64 received, qint64 expected) {
        updateTransfer(id, [received, expected](VideoCacheTransfer &t) {
            t.received = received;
            t.expected = expected;
        });
        nextProgress = clock.elapsed() + progressIntervalMs;
    };
    // The timer, the clock and the waiting pair live in this coroutine's frame, so the lambdas may
    // hold references to them: timer and download end with the frame, and their connections with
    // them.
    connect(&flush, &QTimer::timeout, this, [&waiting, show] {
        if (waiting)
            show(waiting->first, waiting->second);
        waiting.reset();
    });
    connect(transfer.get(), &CacheDownload::progress, this, [&](qint64 received, qint64 expected) {
        if (clock.elapsed() >= nextProgress) {
            waiting.reset();
            show(received, expected);
            return;
        }
        // Example: a pair shown at 0 ms sets the next time to 200. A report at 50 ms waits and
        // starts the timer with 150 ms; one at 120 ms only replaces the waiting pair, which is
        // shown at about 200 ms. Restarting the timer for each report would put the display off
        // again and again.
        waiting = std::pair(received, expected);
        if (!flush.isActive())
            flush.start(int(nextProgress - clock.elapsed()));
    });
    // Must run before start(), since the progress handler reads the clock.
    clock.start();
    transfer->start();
    // start() may finish the download at once. Its signal would then be gone before the wait
    // began, and the coroutine would never resume.
    if (!transfer->isFinished())
        co_await qCoro(transfer.get(), &CacheDownload::finished);
    // The signal carries no result, so a failure is fetched here and thrown on to runJob. Only the
    // transfer is used after the wait, not the store.
    if (std::exception_ptr failure = transfer->failure())
        std::rethrow_exception(failure);
}

QCoro::Task<std::optional<CachePreview>> VideoCacheStore::sealDownload(const JobInputs &inputs, double duration,
                                                                      std::shared_ptr<Job> job)
{
    // The work on the other thread gets its own copies, so it reads neither the store's members
    // nor this coroutine's frame.
    const QByteArray key = m_key;
    const VideoCacheServices::PreviewMaker preview = m_services.preview;
    const CancellationToken cancel = job->cancel;
    const JobInputs copied = inputs;
    QFuture<std::optional<CachePreview>> sealing = runOffThread([copied, duration, key, preview, cancel] {
        return storeDownload(copied.id, copied.video, copied.page, copied.pending, key, duration, preview, cancel);
    });
    std::optional<CachePreview> made = co_await sealing;
    co_return made;
}

bool VideoCacheStore::stillShared(const LibraryVideo &video) const
{
    // Name, cover and duration are left out on purpose of the match: a video renamed during the
    // download is still the same one.
    const auto same = [&video](const LibraryVideo &other) {
        return other.id == video.id && other.sharedFamily == video.sharedFamily && other.source == video.source;
    };
    const std::shared_ptr<VideoLibrary> library = m_sharedLibrary.lock();
    // The video must be in the store's shared list and in the library's present one; a library
    // that is gone counts as not shared.
    if (!library || std::none_of(m_sharedVideos.cbegin(), m_sharedVideos.cend(), same))
        return false;
    const QList<LibraryVideo> videos = library->videos();
    return std::any_of(videos.cbegin(), videos.cend(), same);
}

void VideoCacheStore::adoptJobFolder(const JobInputs &inputs, const std::optional<CachePreview> &preview)
{
    const bool managed = inputs.video.usesCache();
    if (managed) {
        // Sharing may have ended while the job ran. failJob answers this exception by dropping the
        // transfer without showing a failure.
        if (!stillShared(inputs.video))
            throw OperationCancelled();
        if (const std::shared_ptr<VideoLibrary> library = m_sharedLibrary.lock(); library && preview) {
            // The sealed copy does not depend on the library's preview, so a failure here is
            // logged and the copy is still adopted.
            try {
                library->savePreview(inputs.video, preview->cover, preview->duration);
            } catch (const std::exception &error) {
                qCWarning(lcVideoCache) << "Could not save the preview of a cached video:" << error.what();
            }
        }
    }
    // Must come before readEntry, which is to find the record in its entry folder. If the move
    // fails, the entry list is unchanged and the transfer becomes a failed one.
    if (!QDir().rename(inputs.pending, inputs.entryFolder))
        throw FileError(inputs.entryFolder, QStringLiteral("move the sealed download into the cache"), 0);
    QList<CachedVideo> entries = m_entries;
    entries.append(readEntry(inputs.id));
    setEntries(std::move(entries));
    startScreening();
    if (m_transfers.remove(inputs.id) > 0)
        emit transfersChanged();
    if (managed)
        qCInfo(lcVideoCache).noquote() << QStringLiteral("家庭视频已自动缓存并校验");
}

void VideoCacheStore::failJob(const JobInputs &inputs, const std::shared_ptr<Job> &job, std::exception_ptr failure)
{
    // The job's own cancellation changes nothing in the transfer here; endJob still runs.
    if (job->cancel.isCancelled())
        return;
    using K = VideoCachePhase::Kind;
    const QDateTime retryAfter = QDateTime::currentDateTimeUtc().addSecs(retryDelaySeconds);
    try {
        std::rethrow_exception(failure);
    } catch (const OperationCancelled &) {
        // Reached when the work ended as cancelled although the job's token is not set, as when
        // the video is no longer shared.
        if (m_transfers.remove(inputs.id) > 0)
            emit transfersChanged();
        return;
    } catch (const CacheOnlineOnly &) {
        // A cache-managed video gets its own phase, without the retry time set here; any other
        // video shows a failure that can be tried again after 300 s.
        const VideoCachePhase phase = inputs.video.usesCache()
                                          ? VideoCachePhase{K::onlineOnly}
                                          : VideoCachePhase::failed(QStringLiteral("仅支持在线播放"), retryAfter);
        updateTransfer(inputs.id, [&phase](VideoCacheTransfer &t) { t.phase = phase; });
    } catch (...) {
        const VideoCachePhase phase = VideoCachePhase::failed(failureText(failure), retryAfter);
        updateTransfer(inputs.id, [&phase](VideoCacheTransfer &t) { t.phase = phase; });
    }
    // A new attempt starts from an empty folder, so the counts of the failed one must not stay.
    updateTransfer(inputs.id, [](VideoCacheTransfer &t) {
        t.received = 0;
        t.expected = 0;
    });
}

void VideoCacheStore::endJob(const QUuid &id, const QString &pending)
{
    m_jobs.remove(id);
    // Drops a playback source that this job did not take, so it is not used by a later one.
    m_playbackSources.remove(id);
    const QDir folder(pending);
    // A folder with only the descriptor left is removed; a plain download or a record keeps it.
    // After a successful adoption the folder has already moved away.
    if (!folder.exists(QStringLiteral("download")) && !folder.exists(QStringLiteral("record")))
        QDir(pending).removeRecursively();
    // The slot is emptied before replan, so that planning finds it free. A job that does not hold
    // the slot leaves it alone.
    if (m_sharedJob == id) {
        m_sharedJob.reset();
        replan(QDateTime::currentDateTimeUtc());
    }
}

} // namespace kivora

#pragma GCC diagnostic pop
