#pragma once

// A small video library, video cache and reward player for the family video steps of the
// sync pass: each records what the pass asked of it and answers as the test sets it up.

#include "Kivora/RewardPlayer/RewardPlayer.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Video/MacVideoLibrary.h"
#include "tests/support/TestImages.h"

#include <QColor>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QStringList>

#include <memory>
#include <optional>

namespace kivora::test {

/// A cover picture as the library keeps it: a PNG of 640 × 360 pixels in one colour.
inline QByteArray coverPicture(const QColor &colour)
{
    return pngPicture(colour, 640, 360);
}

class FakeLibrary : public VideoLibrary {
public:
    QList<LibraryVideo> list;
    QHash<QUuid, QMap<QUuid, VideoBookmark>> marks;
    QHash<QUuid, QByteArray> covers;
    /// How often each cover was read.
    mutable QHash<QUuid, int> coverReads;

    QList<LibraryVideo> videos() const override { return list; }
    QMap<QUuid, VideoBookmark> bookmarks(const QUuid &profile) const override { return marks.value(profile); }
    QStringList tagNames(const LibraryVideo &video) const override { return {QStringLiteral("标签-") + video.name}; }
    QByteArray cover(const QUuid &coverID) const override
    {
        ++coverReads[coverID];
        if (!covers.contains(coverID))
            throw KivoraError(QStringLiteral("封面无法打开。"));
        return covers.value(coverID);
    }
};

class FakeVideoCache : public VideoCache {
public:
    /// Each call as "<action> <video name>", in order.
    QStringList calls;
    /// Video name → the sentence its next action fails with.
    QHash<QString, QString> failures;
    QHash<QUuid, VideoReview> reviews;
    QHash<QUuid, ReportedVideoCache> phases;
    QSet<QUuid> blocked;
    QHash<QUuid, VaultInput> playable;
    /// Video id → the cache entry of its playable copy (a new one on each answer when unset).
    QHash<QUuid, QUuid> cacheEntries;
    /// The entries marked damaged; a damaged copy is no longer playable.
    QSet<QUuid> damaged;
    /// What a review copy holds (sealed for each request); the sentence a request for it
    /// fails with when set.
    QByteArray previewBytes = QByteArray(4096, 'v');
    std::optional<QString> prepareFailure;
    /// How many review copies were asked for.
    int reviewCopies = 0;
    /// Each media address reported, as "<video name> <address> <duration>".
    QStringList mediaSources;

    bool allowsPlayback(const LibraryVideo &video) const override { return !blocked.contains(video.id); }
    void applyReviewRequest(const SharedCacheRequest &request, const LibraryVideo &video) override
    {
        act(JsonCoding<SharedCacheAction>::encode(request.action).toString(), video);
    }
    void performSharedCacheAction(SharedCacheAction action, const LibraryVideo &video) override
    {
        act(JsonCoding<SharedCacheAction>::encode(action).toString(), video);
    }
    std::optional<CachedPlayback> playbackInput(const LibraryVideo &video) override
    {
        if (!playable.contains(video.id))
            return std::nullopt;
        return CachedPlayback{cacheEntries.value(video.id, QUuid::createUuid()), playable.value(video.id),
                              video.duration};
    }
    CachedPlayback reviewInput(const LibraryVideo &video, const QUuid &version) const override
    {
        if (!playable.contains(video.id) || !reviews.contains(video.id) || reviews.value(video.id).version != version)
            throw PairingFailure(QStringLiteral("审核视频已变化。"));
        return CachedPlayback{cacheEntries.value(video.id), playable.value(video.id), video.duration};
    }
    void markDamaged(const QUuid &entry) override
    {
        damaged.insert(entry);
        for (auto found = cacheEntries.begin(); found != cacheEntries.end(); ++found) {
            if (found.value() == entry)
                playable.remove(found.key());
        }
    }
    void noteMediaSource(const LibraryVideo &video, const QUrl &media, double duration) override
    {
        mediaSources.append(video.name + u' ' + media.toString() + u' ' + QString::number(duration));
    }
    QCoro::Task<void> prepareReviewFile(QUuid version, QString) override
    {
        calls.append(QStringLiteral("prepare ") + version.toString(QUuid::WithoutBraces));
        throw PairingFailure(QStringLiteral("审核文件只在筛查时准备。"));
        co_return;
    }
    VaultInput sealedReviewCopy(QUuid version) override
    {
        calls.append(QStringLiteral("review copy ") + version.toString(QUuid::WithoutBraces));
        ++reviewCopies;
        if (prepareFailure)
            throw PairingFailure(*prepareFailure);
        if (previewBytes.isEmpty())
            return VaultInput{VaultMedia{QUuid::createUuid(), 0}, m_sealed.path(), sealingKey};
        const QString plain = m_sealed.filePath(QStringLiteral("plain"));
        QFile out(plain);
        if (!out.open(QIODevice::WriteOnly) || out.write(previewBytes) != previewBytes.size())
            throw PairingFailure(QStringLiteral("审核文件无法写入。"));
        out.close();
        const VaultMedia media = VaultMedia::store(plain, m_sealed.path(), sealingKey);
        QFile::remove(plain);
        return VaultInput{media, m_sealed.path(), sealingKey};
    }
    ReportedVideoCache reportedCache(const LibraryVideo &video) const override
    {
        return phases.value(video.id, ReportedVideoCache{ReportedCachePhase::missing, 0, 0, std::nullopt});
    }
    std::optional<VideoReview> reviewForVideo(const LibraryVideo &video) const override
    {
        if (!reviews.contains(video.id))
            return std::nullopt;
        return reviews.value(video.id);
    }

private:
    static inline const QByteArray sealingKey = QByteArray(32, 'k');
    /// The fake cache's own folder of sealed review copies.
    QTemporaryDir m_sealed;

    void act(const QString &action, const LibraryVideo &video)
    {
        calls.append(action + u' ' + video.name);
        if (failures.contains(video.name))
            throw PairingFailure(failures.value(video.name));
    }
};

class FakeVideoLibrary : public MacVideoLibrary {
public:
    std::shared_ptr<FakeLibrary> content = std::make_shared<FakeLibrary>();
    bool open = true;
    std::optional<QString> problem;
    FakeVideoCache videoCache;
    bool cacheOpen = false;
    std::optional<QString> cacheTrouble;
    std::optional<QUuid> family;
    std::optional<FamilyVideoCatalog> applied;
    int reloads = 0;
    int clears = 0;
    /// The playback key of each configuration, in order.
    QList<std::optional<QByteArray>> playbackKeys;
    std::optional<QString> playbackFailure;

    std::shared_ptr<VideoLibrary> library() override { return open ? content : nullptr; }
    VideoCache *cache() override { return cacheOpen ? &videoCache : nullptr; }
    std::optional<QString> cacheProblem() const override { return cacheTrouble; }
    std::optional<QUuid> sharedFamily() const override { return family; }
    void reload() override { ++reloads; }
    bool reloadForSharedFamily(const FamilyVideoCatalog &catalog) override
    {
        if (!open)
            throw PairingFailure(problem.value_or(QStringLiteral("无法打开视频库")));
        const bool changed = applied != catalog;
        applied = catalog;
        family = catalog.family;
        return changed;
    }
    void clearFamilySharing() override
    {
        ++clears;
        family.reset();
    }
    void configurePlaybackService(const MacActivityBinding &, const std::optional<QByteArray> &key) override
    {
        playbackKeys.append(key);
        if (playbackFailure)
            throw PairingFailure(*playbackFailure);
    }
};

/// A player whose playing the test decides.
class FakeMedia : public ViewingMedia {
public:
    bool isPlaying = true;
    QUrl url;
    QString title;
    bool suspended = false;
    bool *closed = nullptr;
    /// A file movie (with `cache`, the cache's copy of a web video) rather than a web page.
    bool movie = false;
    std::optional<QUuid> cache;
    bool hasEnded = false;
    /// What the video side shows for it.
    QObject *view = nullptr;
    int replays = 0;

    std::optional<Playing> playing(Instant) const override
    {
        if (!isPlaying || suspended)
            return std::nullopt;
        return Playing{QStringLiteral("video-1"), title};
    }
    QUrl address() const override { return url; }
    bool isMovie() const override { return movie; }
    QObject *viewObject() const override { return view; }
    bool ended() const override { return hasEnded; }
    std::optional<QUuid> cacheEntry() const override { return cache; }
    void setSuspended(bool value) override { suspended = value; }
    void replay() override
    {
        suspended = false;
        hasEnded = false;
        ++replays;
    }
    void savePosition() override {}
    void close() override
    {
        if (closed)
            *closed = true;
    }
};

class FakeRewardPlayer : public RewardPlayer {
public:
    FakeRewardPlayer() = default;
    /// A player that can watch with `services` when the test lets it.
    explicit FakeRewardPlayer(Services services) : RewardPlayer(std::move(services)) {}

    std::optional<LibraryVideo> selected;
    /// Each stop as "<message>|<settle>".
    QStringList stops;
    /// Stops end the viewing as in the program besides being listed, and the selected
    /// library video is the real one.
    bool watches = false;

    std::optional<LibraryVideo> selectedLibraryVideo() const override
    {
        return watches ? RewardPlayer::selectedLibraryVideo() : selected;
    }
    void stopWithMessage(const QString &message, bool settle) override
    {
        stops.append(message + (settle ? QStringLiteral("|settle") : QStringLiteral("|keep")));
        if (watches)
            RewardPlayer::stopWithMessage(message, settle);
    }
};

} // namespace kivora::test
