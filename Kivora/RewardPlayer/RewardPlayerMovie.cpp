// The file movies of library tabs: read failures, the fall-back from a damaged cached copy
// to the web, movie full screen, and resuming after a rest.
#include "Kivora/RewardPlayer/RewardPlayer.h"

#include "KivoraCore/Video/MacVideoLibrary.h"
#include "KivoraCore/Video/VideoCache.h"

#include <QTimer>

namespace kivora {

void RewardPlayer::resume()
{
    openSelection();
}

// A file movie that could not read its file: a vault file pauses with the failure, a cached
// copy is taken out of use and the video is opened again from its web page.
void RewardPlayer::movieUnreadable(const ViewingMedia *player)
{
    LibraryTab *tab = currentLibraryTab();
    if (!tab || tab->player.get() != player || !player->isMovie())
        return;
    const QUuid videoID = tab->video.id;
    const std::optional<QUuid> cacheID = tab->cacheID;
    if (cacheID) {
        if (VideoCache *cache = videoLibrary().cache())
            cache->markDamaged(*cacheID);
    }
    if (m_resting) {
        // A rest shows no failure and opens nothing; the next opening builds the tab anew.
        closeTabPlayer(videoID);
        return;
    }
    if (!cacheID) {
        pause(QStringLiteral("视频读取失败，请重试。"), false);
        return;
    }
    pause(QStringLiteral("正在切换到网页播放"), false);
    // Opened again once the pause is over: the cache no longer offers the damaged copy, so
    // the new tab plays the web page.
    QPointer<RewardPlayer> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->openSelection();
    });
}

void RewardPlayer::toggleMovieFullscreen()
{
    if (m_movieFullscreen) {
        exitMovieFullscreen();
        return;
    }
    const LibraryTab *tab = currentLibraryTab();
    if (!m_hostWindow || !tab || !tab->player->isMovie())
        return;
    m_movieFullscreen = true;
    // Under the learning lock the window stays as the lock keeps it.
    m_enteredWindowFullscreen = !m_libraryFullscreenLocked && !(m_hostWindow->windowStates() & Qt::WindowFullScreen);
    if (m_enteredWindowFullscreen)
        m_hostWindow->setWindowStates(m_hostWindow->windowStates() | Qt::WindowFullScreen);
    emit viewChanged();
}

void RewardPlayer::exitMovieFullscreen()
{
    if (!m_movieFullscreen)
        return;
    m_movieFullscreen = false;
    const bool entered = std::exchange(m_enteredWindowFullscreen, false);
    if (entered && m_hostWindow && (m_hostWindow->windowStates() & Qt::WindowFullScreen))
        m_hostWindow->setWindowStates(m_hostWindow->windowStates() & ~Qt::WindowFullScreen);
    emit viewChanged();
}

void RewardPlayer::windowLeftFullscreen()
{
    if (!m_movieFullscreen || !m_enteredWindowFullscreen)
        return;
    m_movieFullscreen = false;
    m_enteredWindowFullscreen = false;
    emit viewChanged();
}

} // namespace kivora
