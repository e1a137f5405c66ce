/*
 * Opens a library and its cache with one key and keeps three things in step with the followed
 * family: the videos the cache manages, the background look for previews and the playback server.
 * A catalogue enters through reloadForSharedFamily, which merges it, sets the family, updates the
 * cache and starts the look. configurePlaybackService has to come after that, because it stops the
 * server unless its binding names the followed family. The look and the server's callback may run
 * after the owner is gone, so both check a QPointer to it.
 */
#include "KivoraCore/Video/VideoLibraryOwner.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraCore/VideoCache/VideoCacheStore.h"
#include "KivoraPlatform/Logging/LoggingCategory.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QDir>
#include <QPointer>

// g++ 12 gives a coroutine's frame the linkage of its function (GCC bug 101118), and in a
// unity batch this file is not the main file: it warns of the frame's lambdas, awaiters and
// Qt's logging holders as if they were members of a class in a header. Only for this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"

namespace kivora {

KIVORA_LOGGING_CATEGORY(lcVideoLibraryOwner, "VideoLibrary")

namespace {

// Not owned. While it is null, shared() falls back to this computer's own library.
MacVideoLibrary *installedVideoLibrary = nullptr;

VideoCacheServices &applicationCacheServices()
{
    // Each owner takes a copy when it is built, so services set later do not reach an owner that
    // already exists.
    static VideoCacheServices services;
    return services;
}

/// A video's cover and length are looked for again at most this often.
constexpr qint64 previewRetrySeconds = 900;

QString openingProblem(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

MacVideoLibrary &MacVideoLibrary::shared()
{
    if (installedVideoLibrary)
        return *installedVideoLibrary;
    // Built at the first call that finds no installed library, and kept until the process ends.
    // Installing one beforehand therefore avoids opening this computer's library.
    static VideoLibraryOwner *owner = VideoLibraryOwner::forThisComputer().release();
    return *owner;
}

void MacVideoLibrary::setShared(MacVideoLibrary *library)
{
    installedVideoLibrary = library;
}

/// The running background look for covers and lengths; `stop` ends it at its next step.
struct VideoLibraryOwner::PreviewJob {
    bool stop = false;
};

// Passes an empty revisions function, which open() takes as having no revision record.
VideoLibraryOwner::VideoLibraryOwner(QString root, std::function<QByteArray()> key, VideoCacheServices services,
                                     QObject *parent)
    : VideoLibraryOwner(std::move(root), std::move(key), nullptr, std::move(services), parent)
{
}

VideoLibraryOwner::VideoLibraryOwner(QString root, std::function<QByteArray()> key,
                                     std::function<CatalogueRevisionRecord(const QString &folder)> revisions,
                                     VideoCacheServices services, QObject *parent)
    : QObject(parent)
    , m_root(std::move(root))
    , m_key(std::move(key))
    , m_revisions(std::move(revisions))
    , m_services(std::move(services))
    , m_playbackServer(new VideoPlaybackServer(this))
{
    // No one can be connected to stateChanged yet, so whoever builds the owner has to read
    // problem() and library() afterwards.
    open();
}

VideoLibraryOwner::~VideoLibraryOwner()
{
    // The coroutine shares ownership of the job, so it can still read the flag after the owner is
    // destroyed.
    if (m_previewJob)
        m_previewJob->stop = true;
}

void VideoLibraryOwner::useCacheServices(VideoCacheServices services)
{
    applicationCacheServices() = std::move(services);
}

VideoCache *VideoLibraryOwner::cache()
{
    return m_cache.get();
}

std::unique_ptr<VideoLibraryOwner> VideoLibraryOwner::forThisComputer()
{
    if (AppPaths::isIsolated()) {
        // The lambda holds the key, so another open() of the same owner gets the same one.
        const QByteArray key = Crypto::randomBytes(32);
        return std::make_unique<VideoLibraryOwner>(AppPaths::dataRoot(), [key] { return key; },
                                                   applicationCacheServices());
    }
    return std::make_unique<VideoLibraryOwner>(AppPaths::dataRoot(), [] { return DeviceSecret::videoLibraryKey(); },
                                               &CatalogueRevisionRecord::inKeyring, applicationCacheServices());
}

void VideoLibraryOwner::open()
{
    // After a failure m_library is still null, so a further call makes a full new attempt.
    if (m_library)
        return;
    QByteArray key;
    try {
        // The folder comes first: if it cannot be prepared, the key is never asked for.
        if (!AppPaths::ensurePrivateDirectory(m_root))
            throw PairingFailure(QStringLiteral("无法打开视频库。"));
        key = m_key();
        const QString folder = QDir(m_root).filePath(QStringLiteral("VideoLibrary"));
        m_library = std::make_shared<VideoLibrary>(
            folder, key, nullptr, m_revisions ? std::optional(m_revisions(folder)) : std::nullopt);
    } catch (const std::exception &error) {
        m_problem = openingProblem(error);
        emit stateChanged();
        return;
    }
    // A cache that fails to open does not take the library with it: the reason goes to
    // m_cacheProblem, m_cache stays null and the other methods test for that.
    try {
        m_cache = std::make_unique<VideoCacheStore>(QDir(m_root).filePath(QStringLiteral("VideoCache")), key,
                                                    m_services);
        m_cacheProblem.reset();
    } catch (const std::exception &error) {
        m_cacheProblem = openingProblem(error);
    }
    refreshCache();
    m_problem.reset();
    emit stateChanged();
}

void VideoLibraryOwner::refreshCache()
{
    if (!m_library || !m_cache)
        return;
    QList<LibraryVideo> managed;
    for (const LibraryVideo &video : m_library->videos()) {
        const bool webPage = std::holds_alternative<LibraryWebPage>(video.source);
        // The first test matters when no family is followed: two empty optionals would otherwise
        // be equal and count every local video as followed.
        const bool followed = video.sharedFamily && video.sharedFamily == m_sharedFamily;
        if (webPage && (video.localReview || followed))
            managed.append(video);
    }
    // The full list is handed over each time, so a video that no longer qualifies is simply absent
    // from it.
    m_cache->syncWithLibrary(managed, m_library);
}

void VideoLibraryOwner::reload()
{
    if (m_cache)
        m_cache->replan(QDateTime::currentDateTimeUtc());
    // One look runs at a time, and only for a followed family. The loop ends when no video is due,
    // so it takes a later reload() to look at those whose wait has run out.
    if (m_previewJob || !m_library || !m_sharedFamily)
        return;
    if (!nextPreviewVideo(*m_sharedFamily))
        return;
    // Set before the call, because the coroutine runs at once up to its first wait and may even
    // finish there, and its last step compares m_previewJob with its own job.
    m_previewJob = std::make_shared<PreviewJob>();
    // Dropping the task does not end the coroutine; the job's flag does.
    [[maybe_unused]] QCoro::Task<void> looking = lookForPreviews(m_previewJob, m_library, *m_sharedFamily);
}

bool VideoLibraryOwner::needsPreview(const LibraryVideo &video, const QDateTime &now) const
{
    if (video.coverID && video.duration)
        return false;
    if (m_cache) {
        // A transfer in any phase but these three puts the look off. A video without a transfer
        // goes on to the retry test.
        if (const std::optional<VideoCacheTransfer> transfer = m_cache->transferForVideo(video)) {
            using K = VideoCachePhase::Kind;
            if (!transfer->phase.is(K::onlineOnly) && !transfer->phase.is(K::paused) && !transfer->phase.is(K::failed))
                return false;
        }
    }
    // The stamp itself already counts as due: after a look at 12:00:00 the next may start at
    // 12:15:00.
    const auto stamp = m_retryAfter.constFind(video.id);
    return stamp == m_retryAfter.cend() || *stamp <= now;
}

std::optional<LibraryVideo> VideoLibraryOwner::nextPreviewVideo(const QUuid &family) const
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const LibraryVideo &video : m_library->visibleVideos(family)) {
        if (needsPreview(video, now))
            return video;
    }
    return std::nullopt;
}

// The arguments are taken by value, so the coroutine's frame keeps the job and the library alive
// across the wait, even if the owner goes.
QCoro::Task<void> VideoLibraryOwner::lookForPreviews(std::shared_ptr<PreviewJob> job,
                                                     std::shared_ptr<VideoLibrary> library, QUuid family)
{
    QPointer<VideoLibraryOwner> self(this);
    while (!job->stop && m_sharedFamily == family) {
        const std::optional<LibraryVideo> video = nextPreviewVideo(family);
        if (!video)
            break;
        // Stamped before the probe, so a look that finds nothing also waits its 900 seconds. It
        // also lets the loop end: without the stamp, a video skipped by the continue below would
        // be picked again forever.
        m_retryAfter.insert(video->id, QDateTime::currentDateTimeUtc().addSecs(previewRetrySeconds));
        const LibraryWebPage *page = std::get_if<LibraryWebPage>(&video->source);
        if (!page || !m_services.probePage)
            continue;
        // A local copy of the function, which stays valid during the wait even if the owner and
        // its m_services are destroyed.
        const VideoCacheServices::PageProber probe = m_services.probePage;
        const CachePageProbe found = co_await probe(*page, !video->coverID, !video->duration, false);
        // This must come before the next test, which reads a member of the owner.
        if (!self)
            co_return;
        // The family may have changed during the wait; the result is then dropped.
        if (job->stop || m_sharedFamily != family)
            break;
        try {
            // savePreview compares the video with the stored one again and returns false if it was
            // removed or got another source meanwhile. A failed save is logged and the loop goes
            // on to the next video.
            if (library->savePreview(*video, found.cover, found.duration))
                qCInfo(lcVideoLibraryOwner).noquote()
                    << QStringLiteral("免费视频预览已保存，封面 %1，时长 %2 秒")
                           .arg(found.cover ? 1 : 0)
                           .arg(found.duration.value_or(0));
        } catch (const std::exception &error) {
            qCCritical(lcVideoLibraryOwner).noquote()
                << QStringLiteral("保存视频预览失败：%1").arg(QString::fromUtf8(error.what()));
        }
    }
    // Clears only its own job, never one started later.
    if (self && m_previewJob == job)
        m_previewJob.reset();
}

bool VideoLibraryOwner::reloadForSharedFamily(const FamilyVideoCatalog &catalog)
{
    if (!m_library)
        throw PairingFailure(m_problem.value_or(QStringLiteral("无法打开视频库")));
    // Merged first: if this throws, the followed family, the cache and the running look stay as
    // they were.
    const bool changed = m_library->applyFamilyCatalog(catalog);
    if (m_sharedFamily != catalog.family) {
        m_sharedFamily = catalog.family;
        emit stateChanged();
    }
    // Has to follow the change of m_sharedFamily, by which refreshCache picks the shared videos.
    refreshCache();
    reload();
    return changed;
}

void VideoLibraryOwner::clearFamilySharing()
{
    m_playbackServer->stop();
    m_playbackDevice.reset();
    m_playbackKey.reset();
    m_sharedFamily.reset();
    if (m_previewJob)
        m_previewJob->stop = true;
    // With the family already reset, only web videos with a local review remain in the cache's
    // list.
    refreshCache();
    // Without the old stamps, a family followed again is looked at without waiting.
    m_retryAfter.clear();
    emit stateChanged();
}

void VideoLibraryOwner::configurePlaybackService(const MacActivityBinding &binding,
                                                 const std::optional<QByteArray> &playbackKey)
{
    // Anything but the followed family with a 32-byte key stops the server. stateChanged is sent
    // only if there was a device or key to forget, so repeated calls stay quiet.
    if (m_sharedFamily != binding.family || !playbackKey || playbackKey->size() != 32) {
        m_playbackServer->stop();
        if (m_playbackDevice || m_playbackKey) {
            m_playbackDevice.reset();
            m_playbackKey.reset();
            emit stateChanged();
        }
        return;
    }
    // The same device and key on a running server change nothing, so repeated calls do not restart
    // it.
    if (m_playbackServer->isRunning() && m_playbackDevice == binding.installation && m_playbackKey == playbackKey)
        return;
    m_playbackDevice = binding.installation;
    m_playbackKey = playbackKey;
    emit stateChanged();
    const QPointer<VideoLibraryOwner> owner(this);
    const QUuid family = binding.family;
    m_playbackServer->listen(family, binding.installation, *playbackKey,
                             [owner, family](const QUuid &video, const QUuid &version) -> std::optional<VideoPlaybackFile> {
                                 return owner ? owner->playbackFile(family, video, version) : std::nullopt;
                             });
}

std::optional<VideoPlaybackFile> VideoLibraryOwner::playbackFile(const QUuid &family, const QUuid &video,
                                                                 const QUuid &version)
{
    if (m_sharedFamily != family || !m_library)
        return std::nullopt;
    // The list is held in a local, because found points into it until the cache has been asked.
    const QList<LibraryVideo> videos = m_library->videos();
    const auto found = std::find_if(videos.cbegin(), videos.cend(), [&](const LibraryVideo &candidate) {
        return candidate.id == video && candidate.sharedFamily == family;
    });
    VideoCache *copies = cache();
    if (found == videos.cend() || !copies)
        return std::nullopt;
    const std::optional<CachedPlayback> playable = copies->playbackInput(*found);
    // The copy may have been replaced since the other device learned of it; a different media id
    // gives no file instead of other content.
    if (!playable || playable->input.media.id != version)
        return std::nullopt;
    return VideoPlaybackFile{playable->input.media, playable->input.folder, playable->input.key};
}

} // namespace kivora

#pragma GCC diagnostic pop
