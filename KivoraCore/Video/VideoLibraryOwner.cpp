#include "KivoraCore/Video/VideoLibraryOwner.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QDir>
#include <QPointer>

namespace kivora {

namespace {

MacVideoLibrary *installedVideoLibrary = nullptr;

QString openingProblem(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

MacVideoLibrary &MacVideoLibrary::shared()
{
    if (installedVideoLibrary)
        return *installedVideoLibrary;
    static VideoLibraryOwner *owner = VideoLibraryOwner::forThisComputer().release();
    return *owner;
}

void MacVideoLibrary::setShared(MacVideoLibrary *library)
{
    installedVideoLibrary = library;
}

VideoLibraryOwner::VideoLibraryOwner(QString root, std::function<QByteArray()> key, QObject *parent)
    : QObject(parent)
    , m_root(std::move(root))
    , m_key(std::move(key))
    , m_playbackServer(new VideoPlaybackServer(this))
{
    open();
}

VideoLibraryOwner::~VideoLibraryOwner() = default;

std::unique_ptr<VideoLibraryOwner> VideoLibraryOwner::forThisComputer()
{
    if (AppPaths::isIsolated()) {
        const QByteArray key = Crypto::randomBytes(32);
        return std::make_unique<VideoLibraryOwner>(AppPaths::dataRoot(), [key] { return key; });
    }
    return std::make_unique<VideoLibraryOwner>(AppPaths::dataRoot(), [] { return DeviceSecret::videoLibraryKey(); });
}

void VideoLibraryOwner::open()
{
    if (m_library)
        return;
    try {
        if (!AppPaths::ensurePrivateDirectory(m_root))
            throw PairingFailure(QStringLiteral("无法打开视频库。"));
        m_library = std::make_shared<VideoLibrary>(QDir(m_root).filePath(QStringLiteral("VideoLibrary")), m_key());
        m_problem.reset();
    } catch (const std::exception &error) {
        m_problem = openingProblem(error);
    }
    emit stateChanged();
}

bool VideoLibraryOwner::reloadForSharedFamily(const FamilyVideoCatalog &catalog)
{
    if (!m_library)
        throw PairingFailure(m_problem.value_or(QStringLiteral("无法打开视频库")));
    const bool changed = m_library->applyFamilyCatalog(catalog);
    if (m_sharedFamily != catalog.family) {
        m_sharedFamily = catalog.family;
        emit stateChanged();
    }
    return changed;
}

void VideoLibraryOwner::clearFamilySharing()
{
    m_playbackServer->stop();
    m_playbackDevice.reset();
    m_playbackKey.reset();
    m_sharedFamily.reset();
    emit stateChanged();
}

void VideoLibraryOwner::configurePlaybackService(const MacActivityBinding &binding,
                                                 const std::optional<QByteArray> &playbackKey)
{
    if (m_sharedFamily != binding.family || !playbackKey || playbackKey->size() != 32) {
        m_playbackServer->stop();
        if (m_playbackDevice || m_playbackKey) {
            m_playbackDevice.reset();
            m_playbackKey.reset();
            emit stateChanged();
        }
        return;
    }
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
    const QList<LibraryVideo> videos = m_library->videos();
    const auto found = std::find_if(videos.cbegin(), videos.cend(), [&](const LibraryVideo &candidate) {
        return candidate.id == video && candidate.sharedFamily == family;
    });
    VideoCache *copies = cache();
    if (found == videos.cend() || !copies)
        return std::nullopt;
    const std::optional<CachedPlayback> playable = copies->playbackInput(*found);
    if (!playable || playable->input.media.id != version)
        return std::nullopt;
    return VideoPlaybackFile{playable->input.media, playable->input.folder, playable->input.key};
}

} // namespace kivora
