#pragma once

#include "KivoraCore/Video/MacVideoLibrary.h"

namespace kivora {

/// The video library of a computer that holds no videos: an open library with an empty
/// catalogue and no video cache. It follows the household's catalogue (its shared family and
/// the catalogue's revision) and the family's playback key, so the family sync and the
/// parents' report treat it as any library with nothing in it. GUI thread.
class EmptyVideoLibrary : public MacVideoLibrary {
public:
    EmptyVideoLibrary();

    std::shared_ptr<VideoLibrary> library() override { return m_library; }
    VideoCache *cache() override { return nullptr; }
    std::optional<QString> cacheProblem() const override { return std::nullopt; }
    std::optional<QUuid> sharedFamily() const override { return m_sharedFamily; }

    /// No cache to replan and no video that needs metadata work.
    void reload() override {}
    /// Changed when the shared family or the catalogue's revision moved.
    bool reloadForSharedFamily(const FamilyVideoCatalog &catalog) override;
    void clearFamilySharing() override;
    /// Keeps the playback device and key while they apply; there is no video to serve.
    void configurePlaybackService(const MacActivityBinding &binding,
                                  const std::optional<QByteArray> &playbackKey) override;

    const std::optional<QUuid> &playbackDevice() const { return m_playbackDevice; }

private:
    std::shared_ptr<VideoLibrary> m_library;
    std::optional<QUuid> m_sharedFamily;
    std::optional<qint64> m_revision;
    std::optional<QUuid> m_playbackDevice;
    std::optional<QByteArray> m_playbackKey;
};

} // namespace kivora
