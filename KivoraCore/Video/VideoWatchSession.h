#pragma once

#include "KivoraCore/Activity/VideoWatch.h"
#include "KivoraCore/Foundation/Date.h"

#include <QString>

#include <chrono>
#include <optional>

namespace kivora {

/// Turns the reward player's ticks into finished watches: a session counts only time during
/// which something plays, ends when what plays changes, and ends after a pause of 3 seconds.
/// Instants are readings of the continuous monotonic clock. A plain value of one owner.
class VideoWatchSession {
public:
    using Instant = std::chrono::nanoseconds;

    /// What plays at one tick.
    struct Item {
        /// The caller's identity of what plays (a library video's id text, a web frame's id).
        QString id;
        QString title;
        VideoWatch::Source source = VideoWatch::Source::free;
        std::optional<VideoWatch::Destination> destination;

        bool operator==(const Item &) const = default;
    };

    /// What an ended session hands back, for the journal.
    struct Record {
        Date start;
        VideoWatch video;
        std::optional<VideoWatch::Destination> destination;

        bool operator==(const Record &) const = default;
    };

    /// A new session, started at the wall clock's now.
    VideoWatchSession();

    /// One tick with what plays (none when nothing does): the record of a session that ended
    /// at this tick, if any. `date` is the wall clock, the start of a session begun here.
    std::optional<Record> step(const std::optional<Item> &item, Instant now, Date date);
    /// Ends the session: its record when something played for a while; leaves a new session.
    std::optional<Record> finish(Instant now);

    const std::optional<Item> &item() const { return m_item; }
    Date start() const { return m_start; }

private:
    std::optional<Item> m_item;
    Date m_start;
    std::optional<Instant> m_playingSince;
    std::optional<Instant> m_idleSince;
    Instant m_elapsed{0};
};

/// Adds up the playing time of free videos on the continuous monotonic clock.
class FreeVideoPlaybackClock {
public:
    using Instant = std::chrono::nanoseconds;

    /// Opens a playing stretch when `playing` and none runs; closes the running one when not.
    void advance(bool playing, Instant now);
    /// The closed stretches and the running one, in whole milliseconds (truncated).
    qint64 milliseconds(Instant now) const;

private:
    std::optional<Instant> m_playingSince;
    Instant m_accumulated{0};
};

} // namespace kivora
