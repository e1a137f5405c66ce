#pragma once

#include "KivoraCore/Video/CatalogueRevisionRecord.h"
#include "KivoraCore/Video/MacVideoLibrary.h"
#include "KivoraCore/Video/VideoPlaybackServer.h"
#include "KivoraCore/VideoCache/VideoCacheServices.h"

#include <QDateTime>
#include <QHash>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace kivora {

class VideoCacheStore;

/// The program's owner of this computer's video library: opens the library in the data
/// folder ("VideoLibrary" under it) and then the video cache ("VideoCache") at first use,
/// tells the cache which videos it keeps copies of, follows the family whose shared
/// catalogue it shows, fills in missing covers and lengths of that family's web videos in
/// the background, and serves the family's cached videos to the family's other devices on
/// the local network. GUI thread.
class VideoLibraryOwner : public QObject, public MacVideoLibrary {
    Q_OBJECT

public:
    /// The library of the data root `root`, sealed with the key `key` gives (asked for only
    /// when opening; its failure becomes `problem`). Opens at once.
    VideoLibraryOwner(QString root, std::function<QByteArray()> key, VideoCacheServices services = {},
                      QObject *parent = nullptr);
    /// The same, with the catalogue's revision kept in the record `revisions` makes for the
    /// library folder (asked for when opening, as the key is).
    VideoLibraryOwner(QString root, std::function<QByteArray()> key,
                      std::function<CatalogueRevisionRecord(const QString &folder)> revisions,
                      VideoCacheServices services = {}, QObject *parent = nullptr);
    ~VideoLibraryOwner() override;

    /// The owner of this computer's data folder with the device's video library key and the
    /// catalogue's revision recorded beside it; under "--isolated-training-test" the isolated
    /// data folder with a fresh random key, and no keychain item is read or written.
    static std::unique_ptr<VideoLibraryOwner> forThisComputer();
    /// The cover maker, page probe, screener and player the program's owner gives its cache;
    /// set by the application before the owner is first used.
    static void useCacheServices(VideoCacheServices services);

    /// Opens the library unless it is open; a failure goes to `problem`, never thrown.
    void open();
    /// Why the library could not be opened, when it could not; none once it is open.
    const std::optional<QString> &problem() const { return m_problem; }

    std::shared_ptr<VideoLibrary> library() override { return m_library; }
    VideoCache *cache() override;
    /// What this owner gives its cache.
    const VideoCacheServices &cacheServices() const { return m_services; }
    /// The open cache itself, or null.
    VideoCacheStore *cacheStore() const { return m_cache.get(); }
    std::optional<QString> cacheProblem() const override { return m_cacheProblem; }
    std::optional<QUuid> sharedFamily() const override { return m_sharedFamily; }

    /// Hands the cache the library's web videos it keeps copies of: those with a local
    /// review and those shared from the followed family.
    void refreshCache();
    /// Replans the cache and starts the background look for missing covers and lengths.
    void reload() override;
    /// Merges the catalogue into the library (VideoLibrary::applyFamilyCatalog), follows its
    /// family, refreshes the cache and reloads. PairingFailure with `problem`, or
    /// "无法打开视频库", without a library; the merge's errors pass on and change nothing.
    bool reloadForSharedFamily(const FamilyVideoCatalog &catalog) override;
    /// Stops the read service, forgets the family, the playback device and key, stops the
    /// background look and refreshes the cache.
    void clearFamilySharing() override;
    /// Whether the background look for covers and lengths runs.
    bool isLookingForPreviews() const { return m_previewJob != nullptr; }
    void configurePlaybackService(const MacActivityBinding &binding,
                                  const std::optional<QByteArray> &playbackKey) override;

    /// The vault file the read service may serve for (video, version) while it serves
    /// `family`: the cached copy of the family's video of that id, when its media id is
    /// `version`; none otherwise.
    std::optional<VideoPlaybackFile> playbackFile(const QUuid &family, const QUuid &video, const QUuid &version);

    const VideoPlaybackServer &playbackServer() const { return *m_playbackServer; }
    /// The installation id the read service was started with.
    const std::optional<QUuid> &playbackDevice() const { return m_playbackDevice; }
    /// The 32-byte family playback key the read service was started with.
    const std::optional<QByteArray> &playbackKey() const { return m_playbackKey; }

signals:
    /// The library, its problem, the shared family or the playback device or key changed.
    void stateChanged();

private:
    struct PreviewJob;

    bool needsPreview(const LibraryVideo &video, const QDateTime &now) const;
    std::optional<LibraryVideo> nextPreviewVideo(const QUuid &family) const;
    QCoro::Task<void> lookForPreviews(std::shared_ptr<PreviewJob> job, std::shared_ptr<VideoLibrary> library,
                                      QUuid family);

    QString m_root;
    std::function<QByteArray()> m_key;
    std::function<CatalogueRevisionRecord(const QString &folder)> m_revisions;
    VideoCacheServices m_services;
    std::shared_ptr<VideoLibrary> m_library;
    std::unique_ptr<VideoCacheStore> m_cache;
    std::optional<QString> m_cacheProblem;
    std::optional<QString> m_problem;
    std::shared_ptr<PreviewJob> m_previewJob;
    /// Per library video, the earliest instant of its next look.
    QHash<QUuid, QDateTime> m_retryAfter;
    std::optional<QUuid> m_sharedFamily;
    VideoPlaybackServer *m_playbackServer;
    std::optional<QUuid> m_playbackDevice;
    std::optional<QByteArray> m_playbackKey;
};

} // namespace kivora
