// The family video steps of the sync pass: the free-video catalogue, the removed-video stop,
// the parents' requests about single videos and the library report that answers them.
#include "Kivora/Pairing/MacPairing.h"

#include "Kivora/RewardPlayer/RewardPlayer.h"

#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Video/MacVideoLibrary.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"

#include <QLoggingCategory>

#include <algorithm>

namespace kivora {

Q_LOGGING_CATEGORY(lcVideoLibrary, "com.veltrin.kivora.VideoLibrary")

namespace {

/// An unchanged report goes out again once this many seconds passed since the last one.
constexpr double unchangedReportInterval = 90;

const QString removedVideoText = QStringLiteral("家长已移除这部视频");
const QString reviewChangedText = QStringLiteral("审核版本已变化。");
// Used when the cache is closed and the library names no problem of its own.
const QString cacheClosedText = QStringLiteral("电脑缓存暂时不可用。");

/// The stored receipts: a map whose values are all texts, else none at all.
QVariantMap readVideoReceipts(const UserDefaults &defaults, const QString &key)
{
    const QVariant stored = defaults.object(key);
    if (stored.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariantMap receipts = stored.toMap();
    // One value of another type discards the whole map. Each pending request then counts as not
    // yet carried out and runs again.
    for (const QVariant &value : receipts) {
        if (value.typeId() != QMetaType::QString)
            return {};
    }
    return receipts;
}

/// The diagnostic line of a catalogue that changed the library.
void logCatalogueApplied(const FamilyVideoCatalog &catalog)
{
    qCInfo(lcVideoLibrary).noquote()
        << QStringLiteral("家庭免费视频目录已更新，修订 %1，共 %2 部").arg(catalog.revision).arg(catalog.videos.size());
}

} // namespace

/// What one run of the video requests hands to its report.
struct MacPairing::VideoRun {
    MacActivityBinding binding;
    // The pairing's m_version that the run belongs to. publishVideoReport compares it again before
    // it remembers the report.
    qint64 version = 0;
    // Shared ownership keeps the library alive across the awaits of the run.
    std::shared_ptr<VideoLibrary> library;
    QList<LibraryVideo> kept;
    QMap<QUuid, SharedCacheRequest> requests;
    std::optional<QByteArray> playbackKey;
    // Text of the video id to text of the last request id carried out for it, as stored in the
    // defaults.
    QVariantMap receipts;
    // Error text by video id, for this run only.
    QMap<QUuid, QString> failures;
};

QString MacPairing::videoReceiptsKey(const QUuid &family, const QUuid &device)
{
    // Family and device are both part of the key, so receipts of one pairing cannot hold back
    // requests of another.
    return QStringLiteral("video-cache-receipts.") + uuidText(family) + u'.' + uuidText(device);
}

// MARK: Catalogue, removed video, requests, subscription

QCoro::Task<> MacPairing::syncFamilyVideos(qint64 token, MacActivityBinding binding)
{
    const Hold held = hold();
    // The fetch and the reload store their exception here, so both end in the one failure branch
    // below.
    std::exception_ptr failure;
    std::optional<FamilyVideoCatalog> catalog;
    try {
        catalog = co_await held.service->familyVideoCatalog(binding);
    } catch (...) {
        failure = std::current_exception();
    }
    if (held.gone())
        co_return;
    // A good answer with a stale token is dropped here. A failure passes on to freeVideoFailed,
    // which makes the same check itself.
    if (!failure && stale(token))
        co_return;
    bool changed = false;
    if (!failure) {
        try {
            changed = videoLibrary().reloadForSharedFamily(*catalog);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        // False means the token is stale, and the subscription step is skipped too. After a
        // failure that still counts, the pass goes on to that step.
        if (!freeVideoFailed(token, failure))
            co_return;
    } else {
        if (changed)
            logCatalogueApplied(*catalog);
        RewardPlayer *player = m_services.rewardPlayer;
        const std::optional<LibraryVideo> watched = player ? player->selectedLibraryVideo() : std::nullopt;
        // Checked on each successful fetch, not only when the library changed. If shared video A
        // is being watched and the catalogue lists B and C, listed is false and the player stops;
        // a watched video without a shared family plays on.
        const bool listed = watched && std::any_of(catalog->videos.cbegin(), catalog->videos.cend(),
                                                   [&](const SharedVideo &video) { return video.id == watched->id; });
        if (watched && watched->sharedFamily && !listed)
            player->stopWithMessage(removedVideoText, true);

        // A failure of the requests is kept apart from the catalogue's: it is shown and noted for
        // a retry, but does not keep the subscription step from running.
        std::exception_ptr requestFailure;
        try {
            co_await syncVideoRequests(binding, token);
        } catch (...) {
            requestFailure = std::current_exception();
        }
        if (held.gone())
            co_return;
        if (requestFailure) {
            if (stale(token))
                co_return;
            setAssignmentMessage(QStringLiteral("视频状态同步：") + failureText(requestFailure));
            noteRetry(requestFailure);
        }
    }
    // Also reached after a failed catalogue or failed requests; only a gone hold or a stale token
    // ends the pass earlier.
    co_await ensurePolicySubscription(std::move(binding));
}

bool MacPairing::freeVideoFailed(qint64 token, const std::exception_ptr &failure)
{
    if (stale(token))
        return false;
    // Only a lost binding withdraws the family's videos. Other failures, such as a broken
    // connection, leave the sharing in place until a later pass.
    if (isBindingLost(failure))
        videoLibrary().clearFamilySharing();
    setAssignmentMessage(QStringLiteral("免费视频同步：") + failureText(failure));
    noteRetry(failure);
    return true;
}

// MARK: The parents' video requests

QCoro::Task<> MacPairing::syncVideoRequests(MacActivityBinding binding, qint64 version)
{
    MacVideoLibrary &owner = videoLibrary();
    std::shared_ptr<VideoLibrary> library = owner.library();
    // Without a library, or with one shared for another family than the binding's, no request is
    // read and no report is sent.
    if (!library || owner.sharedFamily() != binding.family)
        co_return;
    const Hold held = hold();
    FamilyPairing::VideoRequests read = co_await held.service->videoCacheRequests(binding);
    // Version and family are compared again because both may have changed during the fetch;
    // requests read for an old binding must not act on the present library.
    if (held.gone() || m_version != version || owner.sharedFamily() != binding.family)
        co_return;
    // Has to come before the run is built, which moves the playback key out of the answer.
    owner.configurePlaybackService(binding, read.playbackKey);

    VideoRun run{binding, version, library, {}, std::move(read.requests), std::move(read.playbackKey), {}, {}};
    const QString receiptsKey = videoReceiptsKey(binding.family, binding.installation);
    run.receipts = readVideoReceipts(defaults(), receiptsKey);
    for (const LibraryVideo &video : library->videos()) {
        // Cached videos that do not belong to the bound family are left out here, so no request
        // touches them and the report does not mention them.
        if (!video.usesCache() || video.sharedFamily == binding.family)
            run.kept.append(video);
    }

    for (const LibraryVideo &video : std::as_const(run.kept)) {
        // The loop goes over the kept videos, so a request for a video outside that list is passed
        // over.
        const auto found = run.requests.constFind(video.id);
        if (found == run.requests.cend())
            continue;
        const SharedCacheRequest request = *found;
        const QString videoText = uuidText(video.id);
        const QString requestText = uuidText(request.id);
        // With receipt R1 stored for a video, request R1 is skipped on later passes, while a new
        // request R2 runs and its id replaces R1.
        if (run.receipts.value(videoText).toString() == requestText)
            continue;
        std::exception_ptr failure;
        try {
            // Asked for again with each video, because an upload may have been awaited since the
            // last one. A closed cache makes each pending request fail with a text instead of
            // being dropped silently.
            VideoCache *cache = owner.cache();
            if (!cache)
                throw PairingFailure(owner.cacheProblem().value_or(cacheClosedText));
            if (request.action == SharedCacheAction::preview) {
                const std::optional<VideoReview> review = cache->reviewForVideo(video);
                // The request must name a version, and that version must be the one under review
                // and still await the parents' decision. A request for version V1 is refused once
                // the review stands at V2.
                if (!request.version || !review || review->version != *request.version || !review->needsParentDecision())
                    throw PairingFailure(reviewChangedText);
                // Read from the sealed copy: each part is decrypted only into its own upload
                // file, which lives until that part is saved.
                const VaultInput sealed = cache->sealedReviewCopy(*request.version);
                co_await held.service->uploadReviewPreview(sealed, *request.version, binding);
            } else if (isReviewAction(request.action)) {
                cache->applyReviewRequest(request, video);
            } else {
                cache->performSharedCacheAction(request.action, video);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (held.gone())
            co_return;
        if (failure) {
            // No receipt is written for a failed request, so the next run tries it again if it is
            // still there.
            run.failures.insert(video.id, failureText(failure));
            continue;
        }
        run.receipts.insert(videoText, requestText);
        // Saved after each request, not once at the end, so finished ones stay recorded when a
        // later await ends the run.
        defaults().set(receiptsKey, run.receipts);
    }
    // Runs even if there was no request or all of them failed, since the report is what carries
    // the failures.
    co_await publishVideoReport(std::move(run));
}

// MARK: The device video report

QCoro::Task<> MacPairing::publishVideoReport(VideoRun run)
{
    MacVideoLibrary &owner = videoLibrary();
    // Refers into run, which is taken by value and so lives in the coroutine frame across the
    // await below.
    const MacActivityBinding &binding = run.binding;
    FamilyVideoDeviceReport report;
    report.family = binding.family;
    report.device = binding.installation;
    QSet<QUuid> keptIDs;
    for (const LibraryVideo &video : std::as_const(run.kept)) {
        keptIDs.insert(video.id);
        VideoCache *cache = owner.cache();
        ReportedVideoCache copy;
        // An open cache describes the copy itself. Without one, media in the vault is reported as
        // imported with its size, and anything else as unavailable with the cache's problem.
        if (cache)
            copy = cache->reportedCache(video);
        else if (const VaultMedia *media = video.vaultMedia())
            copy = {ReportedCachePhase::imported, media->size, 0, std::nullopt};
        else
            copy = {ReportedCachePhase::unavailable, 0, 0, owner.cacheProblem()};
        // A missing receipt gives an empty text, which parses to a null id and is reported as no
        // applied request.
        const QUuid applied = QUuid::fromString(run.receipts.value(uuidText(video.id)).toString());
        ReportedVideo reported = ReportedVideo::fromLibrary(video, run.library->tagNames(video), copy,
                                                            applied.isNull() ? std::nullopt : std::optional(applied));
        // A playback version is reported only for a fully cached video of this family, and only
        // with a key of exactly 32 bytes; with a key of 16 bytes it stays unset.
        if (reported.cache.phase == ReportedCachePhase::cached && run.playbackKey && run.playbackKey->size() == 32
            && video.sharedFamily == binding.family && cache) {
            if (const std::optional<CachedPlayback> playback = cache->playbackInput(video))
                reported.playbackVersion = playback->input.media.id;
        }
        if (cache)
            reported.review = cache->reviewForVideo(video);
        const auto failed = run.failures.constFind(video.id);
        if (failed != run.failures.cend()) {
            // Failures are recorded only for videos that have a request in this run, so the report
            // can name the request together with its error.
            const auto request = run.requests.constFind(video.id);
            if (request != run.requests.cend())
                reported.failedRequest = request->id;
            reported.requestError = *failed;
        }
        report.videos.append(reported);
    }

    const QList<ChildProfile> &profiles = session().profiles();
    for (const MacAssignment &assignment : binding.assignments) {
        // Family, child and generation must all match. A profile of generation 2 does not serve an
        // assignment of generation 3, and that child is then left out of the report.
        const auto profile = std::find_if(profiles.cbegin(), profiles.cend(), [&](const ChildProfile &candidate) {
            return candidate.available && candidate.family == binding.family && candidate.child == assignment.child.id
                && candidate.generation == assignment.child.generation;
        });
        if (profile == profiles.cend())
            continue;
        QMap<QUuid, VideoBookmark> bookmarks = run.library->bookmarks(profile->id);
        // Bookmarks of videos that the report does not list are dropped.
        bookmarks.removeIf([&](const auto &entry) { return !keptIDs.contains(entry.key()); });
        report.children.insert(assignment.child.id, ChildVideoProgress{profile->generation, std::move(bookmarks)});
    }

    QMap<QUuid, QUuid> thumbnails;
    for (const LibraryVideo &video : std::as_const(run.kept)) {
        VideoCache *cache = owner.cache();
        // A cover is held back only when an open cache forbids playing the video; without a cache,
        // each kept video with a cover is listed.
        if (cache && !cache->allowsPlayback(video))
            continue;
        if (video.coverID)
            thumbnails.insert(video.id, *video.coverID);
    }
    report.thumbnailVersions = thumbnails;
    report.observedAt = Date::now();

    // An unchanged report is skipped 60 seconds after the last one and sent again from 90 seconds
    // on. A changed one goes out at once.
    if (m_lastVideoReport && m_lastVideoReport->holdsSameAs(report)
        && report.observedAt.secondsSince(m_lastVideoReport->observedAt) < unchangedReportInterval)
        co_return;
    const Hold held = hold();
    // The loader holds its own share of the library, so covers can be read for as long as the
    // service keeps it.
    FamilyPairing::CoverLoader covers = [library = run.library](QUuid cover) { return library->cover(cover); };
    co_await held.service->publishVideoReport(report, binding, std::move(covers));
    if (held.gone())
        co_return;
    // A failed upload throws past this line, so the report is not remembered and the next run
    // sends it again. A report of an outdated version is not remembered either.
    if (m_version == run.version)
        setLastVideoReport(report);
}

} // namespace kivora
