// Download jobs of the video cache, planned from the library: a video is found on its page,
// downloaded from an HTTPS site on 127.0.0.1, sealed, adopted, screened and played from the
// cache; pages that offer nothing or only a stream, retries, pauses and the parents' requests.

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/VideoCache/VideoCacheStore.h"
#include "tests/KivoraCore/VideoCache/CacheTestKit.h"
#include "tests/KivoraCore/VideoCache/CacheTestSite.h"
#include "tests/support/TestRegistry.h"

#include <QTemporaryDir>
#include <QtTest>

namespace kivora {

namespace {

QString jobsFailure(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    // An action that throws nothing gives an empty text, so comparing with a sentence also fails
    // when the refusal is missing.
    return {};
}

} // namespace

// A LibraryVideo held by a test is a copy from the time it was added. The store changes the
// library as it works, so tests look the video up again through currentVideo() before they ask the
// store about it.
class CacheJobsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_site.start(&error), qPrintable(error));
        // Random content makes a copy that is mixed up, cut or put together wrongly differ from
        // the served bytes when it is read back.
        m_clean = Crypto::randomBytes(400'000);
        m_flagged = Crypto::randomBytes(400'000);
        // Replaces four bytes by four, so the length stays 400'000. This marker is the only
        // planned difference between the two files and leads to the review segment the first test
        // expects.
        m_flagged.replace(120'000, 4, "FLAG");
        m_site.setAnswer("/clean.mp4", {test::CacheTestSite::response("200 OK", "Content-Type: video/mp4\r\n", m_clean)});
        m_site.setAnswer("/flagged.mp4", {test::CacheTestSite::response("200 OK", "Content-Type: video/mp4\r\n", m_flagged)});
        m_site.setAnswer("/live.m3u8", {test::CacheTestSite::response("200 OK", "Content-Type: application/x-mpegurl\r\n", "#EXTM3U")});
        // Sent in pieces of 5'000 bytes, the body takes 80 of them, which leaves time to pause or
        // drop the job in the middle.
        m_site.setAnswer("/slow.mp4", {test::CacheTestSite::response("200 OK", "Content-Type: video/mp4\r\n", m_clean), -1, 5000, 100});
    }

    // Runs before each test. Library and cache get the same new key, so nothing sealed in one test
    // opens in another.
    void init()
    {
        m_root.reset(new QTemporaryDir);
        m_key = Crypto::randomBytes(32);
        m_library = std::make_shared<VideoLibrary>(m_root->filePath(QStringLiteral("VideoLibrary")), m_key);
        m_probed.clear();
        m_media.clear();
    }

    void cleanup()
    {
        // The store goes first because it was handed the library and may still have work running
        // on it. Both are gone before init() replaces the temporary folder under them.
        m_cache.reset();
        m_library.reset();
    }

    // Follows two videos through every stage, one that passes the screening and one that is held
    // for the parents.
    void sharedVideoIsDownloadedSealedScreenedAndPlayed()
    {
        const LibraryVideo clean = addVideo(QStringLiteral("干净"), QStringLiteral("https://v.example/clean"), "/clean.mp4");
        const LibraryVideo flagged = addVideo(QStringLiteral("要看看"), QStringLiteral("https://v.example/flagged"), "/flagged.mp4");
        openCache();
        m_cache->syncWithLibrary(m_library->videos(), m_library);
        // All three conditions are needed: the second copy is already counted as an entry while
        // its screening still runs, and the review states below are only final after that.
        QTRY_VERIFY_WITH_TIMEOUT(m_cache->transfers().isEmpty() && m_cache->entries().size() == 2 && !m_cache->screening(), 20'000);
        // One planned download at a time, in the library's order.
        QCOMPARE(m_probed, (QStringList{QStringLiteral("https://v.example/clean"), QStringLiteral("https://v.example/flagged")}));
        // The copies returned by addVideo() were made before the download and lack what the store
        // has since written to the library.
        const LibraryVideo storedClean = currentVideo(clean.id), storedFlagged = currentVideo(flagged.id);
        // The probed cover and the measured length went into the library.
        QVERIFY(storedClean.coverID.has_value());
        QCOMPARE(m_cache->reviewForVideo(storedClean)->state, VideoReview::State::clear);
        const VideoReview pending = *m_cache->reviewForVideo(storedFlagged);
        QCOMPARE(pending.state, VideoReview::State::pending);
        // The segment from 118 to 122 surrounds 120, in line with the marker placed at byte
        // 120'000.
        QCOMPARE(pending.segments, (QList<ReviewSegment>{{118, 122}}));

        const std::optional<CachedPlayback> playable = m_cache->playbackInput(storedClean);
        QVERIFY(playable.has_value());
        // Reads the sealed copy back with the folder and key that playback would receive, so it
        // checks the handed-out input as well as the stored data.
        QCOMPARE(test::cacheVaultPlaintext(playable->input.media, playable->input.folder, playable->input.key), m_clean);
        // A pending review blocks playback in both places: the plain question and the call that
        // would hand out the key.
        QVERIFY(!m_cache->allowsPlayback(storedFlagged));
        QVERIFY(!m_cache->playbackInput(storedFlagged));
        QCOMPARE(m_cache->reportedCache(storedClean).phase, ReportedCachePhase::cached);

        // The parent's approval lets it play; a second approval is accepted, a rescan is not.
        m_cache->applyReviewRequest({QUuid::createUuid(), SharedCacheAction::approve, pending.version}, storedFlagged);
        QVERIFY(m_cache->playbackInput(storedFlagged).has_value());
        // A request names the version it was made for. This one names the right version but comes
        // after the approval, so it is refused for the state; the next one names no version and is
        // refused for that.
        QCOMPARE(jobsFailure([&] { m_cache->applyReviewRequest({QUuid::createUuid(), SharedCacheAction::rescan, pending.version}, storedFlagged); }),
                 QStringLiteral("审核状态已变化。"));
        QCOMPARE(jobsFailure([&] { m_cache->applyReviewRequest({QUuid::createUuid(), SharedCacheAction::approve, std::nullopt}, storedFlagged); }),
                 QStringLiteral("视频版本已变化。"));
        // No media file may be left under its plain name, and the working folder of each job must
        // be gone once its copy is adopted.
        QCOMPARE(QDir(m_cache->folder()).entryList({QStringLiteral("*.mp4")}, QDir::Files), QStringList{});
        QCOMPARE(QDir(m_cache->folder() + QStringLiteral("/Pending")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    }

    // Neither page has an entry in m_media, so the probe returns no address and nothing is
    // downloaded for them. Only the mark in m_onlineOnly separates a lasting answer from a failure
    // that is tried again.
    void pagesWithoutAFileEndAsThePartsSay()
    {
        const LibraryVideo live = addVideo(QStringLiteral("直播"), QStringLiteral("https://v.example/live"), {});
        m_onlineOnly.insert(QStringLiteral("https://v.example/live"));
        const LibraryVideo nothing = addVideo(QStringLiteral("空页"), QStringLiteral("https://v.example/nothing"), {});
        openCache();
        m_cache->syncWithLibrary(m_library->videos(), m_library);
        // The count is checked first, so the transfer is only looked up after both pages were
        // probed. The empty page was added last, which makes the end of its job the end of the
        // whole plan.
        QTRY_VERIFY(m_probed.size() == 2 && !m_cache->isJobRunning(m_cache->transferForVideo(currentVideo(nothing.id))->id));
        QCOMPARE(m_cache->transferForVideo(currentVideo(live.id))->phase.kind, VideoCachePhase::Kind::onlineOnly);
        const VideoCachePhase failed = m_cache->transferForVideo(currentVideo(nothing.id))->phase;
        QCOMPARE(failed.kind, VideoCachePhase::Kind::failed);
        QCOMPARE(failed.message, QStringLiteral("暂时未取得视频地址"));
        // The next attempt is due 300 seconds after the failure. The tolerance covers the time
        // that passed since then: a reading of 299 differs by 1 and passes.
        QVERIFY(qAbs(QDateTime::currentDateTimeUtc().secsTo(failed.retryAfter) - 300) <= 2);
        QCOMPARE(m_cache->reportedCache(currentVideo(nothing.id)).detail, std::optional(QStringLiteral("暂时未取得视频地址")));

        // A video of this computer's own whose player reports a stream fails "仅支持在线播放".
        LibraryVideo own = test::cacheWebVideo(QStringLiteral("自己的"), QStringLiteral("https://v.example/own"), std::nullopt);
        // This video is not in the library. Its media address comes straight from the player, so
        // no page is probed, and the stream is only recognised by the content type the site sends.
        m_cache->noteMediaSource(own, m_site.address("/live.m3u8"), 30);
        QTRY_VERIFY(!m_cache->isJobRunning(m_cache->transferForVideo(own)->id));
        QCOMPARE(m_cache->transferForVideo(own)->phase.message, QStringLiteral("仅支持在线播放"));
        // Plain HTTP is never taken.
        m_cache->noteMediaSource(own, QUrl(QStringLiteral("http://v.example/own.mp4")), 30);
        // The earlier message still stands right after the call, so the plain address has neither
        // started a job nor replaced the transfer.
        QCOMPARE(m_cache->transferForVideo(own)->phase.message, QStringLiteral("仅支持在线播放"));
        QCOMPARE(QDir(m_cache->folder() + QStringLiteral("/Pending")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    }

    // The retry keeps the transfer's id and therefore works in the same pending folder, which may
    // not be empty.
    void retryRemakesAFolderLeftByAnEarlierAttempt()
    {
        // The site has no answer set for this path, so the first attempt fails and leaves a
        // transfer waiting for its retry.
        const LibraryVideo video = addVideo(QStringLiteral("重试"), QStringLiteral("https://v.example/retry"), "/missing.mp4");
        openCache();
        m_cache->syncWithLibrary(m_library->videos(), m_library);
        QTRY_VERIFY(m_cache->transferForVideo(currentVideo(video.id))->phase.is(VideoCachePhase::Kind::failed));
        const QUuid id = m_cache->transferForVideo(currentVideo(video.id))->id;
        // A folder under the same id holding a stale download, as a failed sealing leaves it.
        const QString stale = QDir(m_cache->folder()).filePath(QStringLiteral("Pending/") + uuidText(id));
        QVERIFY(QDir().mkpath(stale));
        QVERIFY(test::writeCacheFile(stale + QStringLiteral("/download"), "stale"));
        // insert() replaces the old path, so the next probe of the same page leads to the good
        // file.
        m_media.insert(QStringLiteral("https://v.example/retry"), "/clean.mp4");
        // Planning takes the time as a parameter. 301 seconds ahead is just past the wait of 300,
        // so the retry starts now and the test need not wait five minutes.
        m_cache->replan(QDateTime::currentDateTimeUtc().addSecs(301));
        QTRY_VERIFY_WITH_TIMEOUT(m_cache->transfers().isEmpty(), 20'000);
        QCOMPARE(m_cache->entries().size(), 1);
        // The stored copy carries the id of the transfer that failed first, which shows that the
        // prepared folder really was the one used.
        QCOMPARE(m_cache->entries().first().id, id);
        QTRY_VERIFY(!m_cache->screening());
        const std::optional<CachedPlayback> playable = m_cache->playbackInput(currentVideo(video.id));
        QVERIFY(playable);
        // The content must be the served file, with nothing of the stale bytes before, in or after
        // it.
        QCOMPARE(test::cacheVaultPlaintext(playable->input.media, playable->input.folder, playable->input.key), m_clean);
    }

    // Covers the limit in three places: kept over a restart, applied to a download, and replaced
    // by the default when its file cannot be read.
    void theParentsSizeLimitIsKeptAndStopsLargerDownloads()
    {
        openCache();
        QCOMPARE(m_cache->sizeLimit(), CacheDownloadLimits::defaultMaxBytes);
        m_cache->setSizeLimit(100'000);
        // The refused zero must not touch the stored value, which the reopened store below still
        // gives as 100'000.
        QCOMPARE(jobsFailure([&] { m_cache->setSizeLimit(0); }), QStringLiteral("缓存大小上限必须大于 0。"));
        // Closes the old store before the new one opens. openCache() alone would build the new
        // store first and destroy the old one only on assignment, with both on the same folder for
        // a moment.
        m_cache.reset();
        openCache();
        QCOMPARE(m_cache->sizeLimit(), 100'000);
        QVERIFY(m_cache->setAside().isEmpty());

        // 400'000 bytes against a limit of 100'000: the job fails, and neither an entry nor a
        // pending folder may remain.
        const LibraryVideo large = addVideo(QStringLiteral("太大"), QStringLiteral("https://v.example/large"), "/clean.mp4");
        m_cache->syncWithLibrary(m_library->videos(), m_library);
        QTRY_VERIFY_WITH_TIMEOUT(m_cache->transferForVideo(currentVideo(large.id))->phase.kind == VideoCachePhase::Kind::failed,
                                 20'000);
        QCOMPARE(m_cache->transferForVideo(currentVideo(large.id))->phase.message,
                 QStringLiteral("视频文件超过了缓存的大小上限。"));
        QVERIFY(m_cache->entries().isEmpty());
        QCOMPARE(QDir(m_cache->folder() + QStringLiteral("/Pending")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});

        // A file edited by hand does not open: it is set aside and the default applies.
        m_cache.reset();
        const QString file = m_root->filePath(QStringLiteral("VideoCache/size-limit"));
        QVERIFY(test::writeCacheFile(file, QByteArray(64, 'x')));
        openCache();
        QCOMPARE(m_cache->sizeLimit(), CacheDownloadLimits::defaultMaxBytes);
        // The unreadable file is reported as set aside and is gone from its place, so the next
        // start does not meet it again.
        QCOMPARE(m_cache->setAside().size(), 1);
        QVERIFY(!QFile::exists(file));
    }

    // Each way of stopping is tried on a job that is receiving data, and each must leave the
    // pending folder empty.
    void pauseRemoveAndLeavingTheShareStopTheJob()
    {
        const LibraryVideo video = addVideo(QStringLiteral("慢"), QStringLiteral("https://v.example/slow"), "/slow.mp4");
        openCache();
        m_cache->syncWithLibrary(m_library->videos(), m_library);
        // Waits for the first bytes, so that the pause hits a running transfer and not one that is
        // still being planned.
        QTRY_VERIFY(m_cache->transferForVideo(currentVideo(video.id))->received > 0);
        const QUuid first = m_cache->transferForVideo(currentVideo(video.id))->id;
        m_cache->performSharedCacheAction(SharedCacheAction::pause, currentVideo(video.id));
        const VideoCacheTransfer paused = *m_cache->transferForVideo(currentVideo(video.id));
        // The paused transfer gets a new id while the old job winds down under its own. The test
        // keeps the old id because that is the only way left to ask whether the job has ended.
        QVERIFY(paused.id != first);
        QCOMPARE(paused.phase.kind, VideoCachePhase::Kind::paused);
        // Pausing does not end the job at once, so its folder is only checked after it has
        // stopped.
        QTRY_VERIFY(!m_cache->isJobRunning(first));
        QCOMPARE(QDir(m_cache->folder() + QStringLiteral("/Pending")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
        // The pause outlives a restart.
        m_cache.reset();
        openCache();
        m_cache->syncWithLibrary(m_library->videos(), m_library);
        // Planning from the library again must not start a paused video, although the library
        // still lists it.
        QCOMPARE(m_cache->transferForVideo(currentVideo(video.id))->phase.kind, VideoCachePhase::Kind::paused);
        // A review request is not a cache request; a video that is not shared is gone.
        QCOMPARE(jobsFailure([&] { m_cache->performSharedCacheAction(SharedCacheAction::approve, currentVideo(video.id)); }),
                 QStringLiteral("需要审核版本。"));
        // This video was never added to the library, so the store treats its share as removed.
        QCOMPARE(jobsFailure([&] { m_cache->performSharedCacheAction(SharedCacheAction::download, test::cacheWebVideo(QStringLiteral("别的"), QStringLiteral("https://v.example/x"))); }),
                 QStringLiteral("这个家庭分享已从这台电脑移除。"));
        // Download resumes it; leaving the share drops the transfer and cancels its job.
        m_cache->performSharedCacheAction(SharedCacheAction::download, currentVideo(video.id));
        QTRY_VERIFY(m_cache->transferForVideo(currentVideo(video.id))->received > 0);
        // Taken before the sync because the transfer disappears with it, and the id is then needed
        // to follow the cancelled job.
        const QUuid resumed = m_cache->transferForVideo(currentVideo(video.id))->id;
        // An empty list means that no shared video is left. The transfers are gone as soon as the
        // call returns, while the job needs the event loop to finish, which is why one check is
        // immediate and the other polls.
        m_cache->syncWithLibrary({}, m_library);
        QVERIFY(m_cache->transfers().isEmpty());
        QTRY_VERIFY(!m_cache->isJobRunning(resumed));
        QCOMPARE(QDir(m_cache->folder() + QStringLiteral("/Pending")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    }

    // The flagged file is used so that the copy is under review when its removal is asked for.
    void reviewLocksRemovalWhileTheVideoIsInTheLibrary()
    {
        const LibraryVideo video = addVideo(QStringLiteral("锁"), QStringLiteral("https://v.example/lock"), "/flagged.mp4");
        openCache();
        m_cache->syncWithLibrary(m_library->videos(), m_library);
        QTRY_VERIFY_WITH_TIMEOUT(m_cache->entries().size() == 1 && !m_cache->screening(), 20'000);
        QCOMPARE(jobsFailure([&] { m_cache->performSharedCacheAction(SharedCacheAction::remove, currentVideo(video.id)); }),
                 QStringLiteral("此视频受审核限制。请移除视频库条目以撤回视频。"));
        QCOMPARE(m_cache->entries().size(), 1);
        // Although the removal was refused and the copy stays, the share is now among the paused
        // ones.
        QVERIFY(m_cache->pausedShares().contains(*SharedCacheKey::of(currentVideo(video.id))));
        // Once the parent removed the library entry, the copy can go.
        m_library->removeVideo(video.id);
        // No new sync comes between the two calls, so the removal has to go by the library's
        // present state and not by the list planned earlier.
        m_cache->removeCachedCopy({m_cache->entries().first().id});
        QVERIFY(m_cache->entries().isEmpty());
        QCOMPARE(m_cache->cachedBytes(), 0);
    }

private:
    // With an empty path the page stays out of m_media, and the probe then finds no media on it.
    // The video must be added before syncWithLibrary() is called with the library's list.
    LibraryVideo addVideo(const QString &name, const QString &page, const QByteArray &mediaPath)
    {
        LibraryVideo video = test::cacheWebVideo(name, page, std::nullopt);
        m_library->updateVideo(video, true);
        if (!mediaPath.isEmpty())
            m_media.insert(page, mediaPath);
        return video;
    }

    // Gives an empty video for an unknown id, for which the store has no transfer; callers that
    // dereference the result need the video to be in the library.
    LibraryVideo currentVideo(const QUuid &id) const
    {
        for (const LibraryVideo &video : m_library->videos()) {
            if (video.id == id)
                return video;
        }
        return {};
    }

    // Opens the store on the same folder and key each time, so a second call within a test finds
    // what the first store saved.
    void openCache()
    {
        VideoCacheServices services = test::cacheTestServices();
        services.limits.tls = m_site.clientTls();
        // Without a reserve, the jobs do not fail on a machine that is short of free space.
        services.limits.reserveBytes = 0;
        // Takes the page by value, so the coroutine owns it. There is no co_await inside: the
        // answer is ready when the call returns, and the lists of the test are used without any
        // overlap.
        services.probePage = [this](LibraryWebPage page, bool, bool, bool) -> QCoro::Task<CachePageProbe> {
            // The log keeps order and repeats, so tests can check both the sequence of the probes
            // and their number.
            m_probed.append(page.url.toString());
            CachePageProbe probe;
            probe.onlineOnly = m_onlineOnly.contains(page.url.toString());
            if (m_media.contains(page.url.toString()))
                probe.media = m_site.address(m_media.value(page.url.toString()));
            co_return probe;
        };
        m_cache = std::make_unique<VideoCacheStore>(m_root->filePath(QStringLiteral("VideoCache")), m_key, services);
    }

    test::CacheTestSite m_site;
    QByteArray m_clean;
    QByteArray m_flagged;
    // Declared before the library and the store, so it is destroyed after them and the folder is
    // not deleted while they are open.
    std::unique_ptr<QTemporaryDir> m_root;
    QByteArray m_key;
    std::shared_ptr<VideoLibrary> m_library;
    std::unique_ptr<VideoCacheStore> m_cache;
    // Page addresses in the order they were probed; cleared for each test, since tests count them.
    QStringList m_probed;
    // Filled only by the test for pages without a file; the other tests use other page addresses.
    QSet<QString> m_onlineOnly;
    QHash<QString, QByteArray> m_media;
};

KIVORA_REGISTER_TEST(CacheJobsTest)

} // namespace kivora

#include "CacheJobsTest.moc"
