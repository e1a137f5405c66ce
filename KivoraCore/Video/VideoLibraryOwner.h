#pragma once

#include "KivoraCore/Video/MacVideoLibrary.h"
#include "KivoraCore/Video/VideoPlaybackServer.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace kivora {

/// The program's owner of this computer's video library: opens the library in the data
/// folder ("VideoLibrary" under it) at first use, follows the family whose shared catalogue
/// it shows, and serves the family's cached videos to the family's other devices on the
/// local network. This computer keeps no video cache: `cache` is null, so nothing is
/// replanned and the read service answers every request with its refusal. GUI thread.
class VideoLibraryOwner : public QObject, public MacVideoLibrary {
    Q_OBJECT

public:
    /// The library of the data root `root`, sealed with the key `key` gives (asked for only
    /// when opening; its failure becomes `problem`). Opens at once.
    VideoLibraryOwner(QString root, std::function<QByteArray()> key, QObject *parent = nullptr);
    ~VideoLibraryOwner() override;

    /// The owner of this computer's data folder with the device's video library key; under
    /// "--isolated-training-test" the isolated data folder with a fresh random key, and no
    /// keychain item is read.
    static std::unique_ptr<VideoLibraryOwner> forThisComputer();

    /// Opens the library unless it is open; a failure goes to `problem`, never thrown.
    void open();
    /// Why the library could not be opened, when it could not; none once it is open.
    const std::optional<QString> &problem() const { return m_problem; }

    std::shared_ptr<VideoLibrary> library() override { return m_library; }
    VideoCache *cache() override { return nullptr; }
    std::optional<QString> cacheProblem() const override { return std::nullopt; }
    std::optional<QUuid> sharedFamily() const override { return m_sharedFamily; }

    /// Nothing to replan without a cache.
    void reload() override {}
    /// Merges the catalogue into the library (VideoLibrary::applyFamilyCatalog) and follows
    /// its family. PairingFailure with `problem`, or "无法打开视频库", without a library; the
    /// merge's errors pass on and change nothing.
    bool reloadForSharedFamily(const FamilyVideoCatalog &catalog) override;
    /// Stops the read service and forgets the family, the playback device and key.
    void clearFamilySharing() override;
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
    QString m_root;
    std::function<QByteArray()> m_key;
    std::shared_ptr<VideoLibrary> m_library;
    std::optional<QString> m_problem;
    std::optional<QUuid> m_sharedFamily;
    VideoPlaybackServer *m_playbackServer;
    std::optional<QUuid> m_playbackDevice;
    std::optional<QByteArray> m_playbackKey;
};

} // namespace kivora
