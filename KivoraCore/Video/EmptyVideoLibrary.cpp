/*
 * Supplies the library owner used while no other is installed, and remembers which family,
 * catalogue revision and playback key apply to it. reloadForSharedFamily sets the family that
 * configurePlaybackService later compares with, so it has to run first for a family's key to be
 * kept.
 */
#include "KivoraCore/Video/EmptyVideoLibrary.h"

#include "KivoraCore/Foundation/KivoraError.h"

namespace kivora {

namespace {

/// A library with an empty catalogue.
class EmptyCatalogLibrary final : public VideoLibrary {
public:
    QList<LibraryVideo> videos() const override { return {}; }
    QMap<QUuid, VideoBookmark> bookmarks(const QUuid &) const override { return {}; }
    QStringList tagNames(const LibraryVideo &) const override { return {}; }
    QByteArray cover(const QUuid &) const override { throw KivoraError(QStringLiteral("封面不存在。")); }
};

// Not owned: whoever installs a library must keep it alive until another, or null, is installed.
MacVideoLibrary *installedVideoLibrary = nullptr;

} // namespace

MacVideoLibrary &MacVideoLibrary::shared()
{
    if (installedVideoLibrary)
        return *installedVideoLibrary;
    // Created on first use and never deleted, so references to it stay valid even while statics
    // are destroyed at exit.
    static EmptyVideoLibrary *empty = new EmptyVideoLibrary;
    return *empty;
}

void MacVideoLibrary::setShared(MacVideoLibrary *library)
{
    installedVideoLibrary = library;
}

EmptyVideoLibrary::EmptyVideoLibrary()
    : m_library(std::make_shared<EmptyCatalogLibrary>())
{
}

bool EmptyVideoLibrary::reloadForSharedFamily(const FamilyVideoCatalog &catalog)
{
    // Thrown before any member is touched, so a refused catalogue leaves the earlier family and
    // revision in place.
    if (catalog.hasDuplicates())
        throw PairingFailure(QStringLiteral("家庭视频目录中存在重复项目。"));
    // Compared before the members are overwritten: going from revision 4 to 5 of one family gives
    // true, and passing revision 5 again gives false.
    const bool changed = m_sharedFamily != catalog.family || m_revision != catalog.revision;
    m_sharedFamily = catalog.family;
    m_revision = catalog.revision;
    return changed;
}

void EmptyVideoLibrary::clearFamilySharing()
{
    m_sharedFamily.reset();
    m_revision.reset();
    m_playbackDevice.reset();
    m_playbackKey.reset();
}

void EmptyVideoLibrary::configurePlaybackService(const MacActivityBinding &binding,
                                                 const std::optional<QByteArray> &playbackKey)
{
    // Device and key are set together or cleared together, so a binding that no longer fits also
    // drops the old key.
    if (m_sharedFamily == binding.family && playbackKey && playbackKey->size() == 32) {
        m_playbackDevice = binding.installation;
        m_playbackKey = playbackKey;
    } else {
        m_playbackDevice.reset();
        m_playbackKey.reset();
    }
}

} // namespace kivora
