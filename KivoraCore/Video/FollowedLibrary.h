#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace kivora {

class MacVideoLibrary;
class VideoLibrary;

/// The library the owner has open and the store of its video cache, followed by a view's
/// state: `react` runs on the receiver on every change of the catalogue and of the cache's
/// entries, transfers, screening and shared videos. GUI thread.
class FollowedLibrary {
public:
    FollowedLibrary(QObject &receiver, std::function<void()> react);

    /// Follows what `owner` holds now; whether the library or the cache store changed.
    bool adopt(MacVideoLibrary &owner);
    const std::shared_ptr<VideoLibrary> &library() const { return m_library; }

private:
    QObject &m_receiver;
    std::function<void()> m_react;
    std::shared_ptr<VideoLibrary> m_library;
    QObject *m_cacheStore = nullptr;
};

} // namespace kivora
