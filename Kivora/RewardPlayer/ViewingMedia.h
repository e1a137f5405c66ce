#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <functional>
#include <optional>

class QObject;
class QWindow;

namespace kivora {

/// The player the reward player shows for a selection, as its accounting sees it: the
/// locked web view of a web site, or the player of a library tab (the vault movie or the
/// web player of a web library video). The reward player owns it and closes it.
class ViewingMedia {
public:
    using Instant = std::chrono::nanoseconds;

    /// The video that plays at `now`, as the page or the movie reports it.
    struct Playing {
        /// The player's identity of what plays (a page video's id; empty for a movie).
        QString id;
        /// Its title when the page gives one.
        QString title;
    };

    /// What the player tells the reward player, which sets these when it takes the player.
    /// Each may end the player, so the reward player acts on them once the player's own
    /// call has returned.
    struct Owner {
        /// Whether this player is the one shown and counted now.
        std::function<bool()> isShown = [] { return false; };
        /// Whether this player is kept suspended while viewing rests.
        std::function<bool()> isKept = [] { return false; };
        /// A notice for the child; viewing goes on.
        std::function<void(const QString &)> notice = [](const QString &) {};
        /// The player failed: viewing pauses with the message and the player is discarded.
        std::function<void(const QString &)> fail = [](const QString &) {};
        /// Viewing stops with the message, the watched time settled first.
        std::function<void(const QString &)> stop = [](const QString &) {};
        /// The video reached its end.
        std::function<void()> finished = [] {};
        /// A file movie stopped before its end: its file could not be read.
        std::function<void()> unreadable = [] {};
        /// The page plays the direct media file `media`, `duration` seconds long.
        std::function<void(const QUrl &media, double duration)> sourceFound = [](const QUrl &, double) {};
        /// The window the video side is in, whose QML engine makes a web page's view.
        std::function<QWindow *()> hostWindow = [] { return nullptr; };
    };

    virtual ~ViewingMedia() = default;

    Owner owner;

    /// What plays at `now`; nothing while paused, loading or between videos.
    virtual std::optional<Playing> playing(Instant now) const = 0;
    /// The address shown (web views), else empty.
    virtual QUrl address() const { return {}; }
    /// The title of the page shown (web views), else empty.
    virtual QString pageTitle() const { return {}; }
    /// Whether a file movie plays here (not a web page): such a tab has no element full screen.
    virtual bool isMovie() const { return false; }
    /// Whether the movie reached its end.
    virtual bool ended() const { return false; }
    /// What the video side shows for this player: the LibraryMovie of a file movie (drawn by
    /// a MovieCanvas), or the QQuickItem of a web page, which the video side embeds as it
    /// is. Null while there is nothing to show.
    virtual QObject *viewObject() const { return nullptr; }
    /// The video-cache entry whose downloaded copy plays here, for a cached copy.
    virtual std::optional<QUuid> cacheEntry() const { return std::nullopt; }

    /// Pauses or resumes playback. Throws the player's failure when it cannot.
    virtual void setSuspended(bool suspended) = 0;
    /// Starts the video again from its beginning.
    virtual void replay() = 0;
    /// Stores where the child is, to resume there. Throws the store's failure.
    virtual void savePosition() = 0;
    /// Ends playback for good; nothing plays afterwards.
    virtual void close() = 0;
};

} // namespace kivora
