// What the players report to the controller: notices, failures, stops, the end of a video,
// a movie's unreadable file and the media file a web page plays. A report may end the player
// that makes it, so everything that rests or stops runs once the player's own call has
// returned, and only while that player still lives.
#include "Kivora/RewardPlayer/RewardPlayer.h"

#include "KivoraCore/Video/MacVideoLibrary.h"
#include "KivoraCore/Video/VideoCache.h"

#include <QTimer>

#include <memory>

namespace kivora {

void RewardPlayer::takeMedia(ViewingMedia &media)
{
    ViewingMedia *const player = &media;
    // Lives as long as the player's own copy of these functions.
    const auto token = std::make_shared<char>();
    const std::weak_ptr<char> alive = token;
    const auto later = [this, alive](std::function<void()> step) {
        QTimer::singleShot(0, this, [alive, step = std::move(step)] {
            if (!alive.expired())
                step();
        });
    };
    media.owner.isShown = [this, player, token] { return isShownMedia(player); };
    media.owner.isKept = [this, player] { return m_suspendedTab.get() == player; };
    media.owner.hostWindow = [this] { return m_hostWindow.data(); };
    media.owner.notice = [this, player](const QString &message) {
        if (isShownMedia(player))
            setMessage(message);
    };
    media.owner.fail = [this, player, later](const QString &message) {
        later([this, player, message] { mediaFailed(player, message); });
    };
    media.owner.stop = [this, player, later](const QString &message) {
        later([this, player, message] {
            if (isShownMedia(player) || m_suspendedTab.get() == player)
                stopWithMessage(message, true);
        });
    };
    media.owner.finished = [this, player, later] {
        later([this, player] {
            if (!isShownMedia(player))
                return;
            m_reachedEnd = true;
            pause(QStringLiteral("已看完"), true);
        });
    };
    media.owner.unreadable = [this, player, later] { later([this, player] { movieUnreadable(player); }); };
    media.owner.sourceFound = [this, player](const QUrl &address, double duration) {
        webSourceFound(player, address, duration);
    };
}

bool RewardPlayer::isShownMedia(const ViewingMedia *player)
{
    if (m_resting || !player)
        return false;
    if (m_media.get() == player)
        return true;
    const LibraryTab *tab = currentLibraryTab();
    return tab && tab->player.get() == player;
}

void RewardPlayer::mediaFailed(const ViewingMedia *player, const QString &message)
{
    if (isShownMedia(player)) {
        pause(message, false);
        return;
    }
    // A library tab in the background, or during rest: only that tab goes.
    const auto found = std::find_if(m_libraryTabs.begin(), m_libraryTabs.end(),
                                    [&](const auto &entry) { return entry.second.player.get() == player; });
    if (found == m_libraryTabs.end())
        return;
    const QUuid videoID = found->first;
    closeTabPlayer(videoID);
    const std::optional<LibraryVideo> selected = selectedLibraryVideo();
    if (selected && selected->id == videoID)
        setMessage(message);
}

void RewardPlayer::webSourceFound(const ViewingMedia *player, const QUrl &media, double duration)
{
    const LibraryTab *tab = currentLibraryTab();
    if (!tab || tab->player.get() != player || player->isMovie())
        return;
    if (m_tab != Tab::video || m_resting || !selectionPermitted(m_rules))
        return;
    if (VideoCache *cache = videoLibrary().cache())
        cache->noteMediaSource(tab->video, media, duration);
}

} // namespace kivora
