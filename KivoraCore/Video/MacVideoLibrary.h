#pragma once

#include "KivoraCore/FamilyCloud/FamilyVideoCatalog.h"
#include "KivoraCore/Household/MacActivityBinding.h"
#include "KivoraCore/Video/VideoCache.h"
#include "KivoraCore/Video/VideoLibrary.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace kivora {

/// The program's owner of the video library: the open library and video cache, the
/// household whose shared videos it shows, and the local-network playback of the family's
/// videos. GUI thread.
class MacVideoLibrary {
public:
    virtual ~MacVideoLibrary() = default;

    /// The program's video library owner: the one installed, else an empty library (see
    /// EmptyVideoLibrary).
    static MacVideoLibrary &shared();
    /// Installs the program's owner (not owned; null restores the empty library).
    static void setShared(MacVideoLibrary *library);

    /// The open library, or null when none is open. Kept by callers for a whole run.
    virtual std::shared_ptr<VideoLibrary> library() = 0;
    /// The open video cache, or null.
    virtual VideoCache *cache() = 0;
    /// Why the video cache is not open, when it is not.
    virtual std::optional<QString> cacheProblem() const = 0;
    /// The household whose shared videos the library shows.
    virtual std::optional<QUuid> sharedFamily() const = 0;

    /// Lets the cache replan its transfers and starts the metadata work of the shared
    /// family's videos; returns at once.
    virtual void reload() = 0;
    /// Takes the catalogue's videos for its family, which becomes `sharedFamily`, replans the
    /// cache and reloads. Whether the library changed. PairingFailure with the library's
    /// problem, or "无法打开视频库", when no library is open; "家庭视频目录中存在重复项目。" for
    /// a catalogue listing a video twice.
    virtual bool reloadForSharedFamily(const FamilyVideoCatalog &catalog) = 0;
    /// Stops sharing the family's videos: no playback service, device, key or shared family.
    virtual void clearFamilySharing() = 0;
    /// Serves the family's videos on the local network under `playbackKey` when the library
    /// shows the binding's family and the key is 32 bytes; stops serving otherwise. Throws
    /// when the service cannot start.
    virtual void configurePlaybackService(const MacActivityBinding &binding,
                                          const std::optional<QByteArray> &playbackKey) = 0;
};

} // namespace kivora
