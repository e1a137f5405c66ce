/*
 * Measures playing time by adding up the stretches between calls, so its precision depends on how
 * often the owner ticks. Each step() first closes the stretch opened by the step before, then
 * continues, ends or idles the session. A clock for free videos keeps a plain running total
 * without sessions.
 */
#include "KivoraCore/Video/VideoWatchSession.h"

namespace kivora {

namespace {

constexpr VideoWatchSession::Instant watchPauseLimit = std::chrono::seconds(3);

/// Whole seconds of `elapsed`, half a second and more rounding up, at least 1.
qint64 watchedSeconds(VideoWatchSession::Instant elapsed)
{
    // 2.4 s gives 2, 2.5 s gives 3 and 0.2 s gives 1.
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    const bool roundUp = elapsed - whole >= std::chrono::milliseconds(500);
    return std::max<qint64>(whole.count() + (roundUp ? 1 : 0), 1);
}

} // namespace

VideoWatchSession::VideoWatchSession()
    : m_start(Date::now())
{
}

std::optional<VideoWatchSession::Record> VideoWatchSession::step(const std::optional<Item> &item, Instant now, Date date)
{
    if (m_playingSince) {
        m_elapsed += now - *m_playingSince;
        m_playingSince.reset();
    }
    if (item) {
        m_idleSince.reset();
        std::optional<Record> ended;
        // A changed title or destination alone does not end the session; its record carries the
        // latest ones.
        if (!m_item || m_item->id != item->id || m_item->source != item->source) {
            ended = finish(now);
            // After finish(), which resets the start to the current time.
            m_start = date;
        }
        m_item = item;
        m_playingSince = now;
        return ended;
    }
    if (!m_item)
        return std::nullopt;
    if (!m_idleSince) {
        m_idleSince = now;
        return std::nullopt;
    }
    // With playing ticks at 0 and 1 s and idle ones at 2 and 5 s, the record says 2 seconds; the
    // pause is not counted.
    if (now - *m_idleSince >= watchPauseLimit)
        return finish(now);
    return std::nullopt;
}

std::optional<VideoWatchSession::Record> VideoWatchSession::finish(Instant now)
{
    if (m_playingSince)
        m_elapsed += now - *m_playingSince;
    std::optional<Record> record;
    if (m_item && m_elapsed > Instant::zero())
        record = Record{m_start, VideoWatch{m_item->title, m_item->source, watchedSeconds(m_elapsed)}, m_item->destination};
    *this = VideoWatchSession();
    return record;
}

void FreeVideoPlaybackClock::advance(bool playing, Instant now)
{
    if (playing && !m_playingSince) {
        m_playingSince = now;
    } else if (!playing && m_playingSince) {
        m_accumulated += now - *m_playingSince;
        m_playingSince.reset();
    }
}

qint64 FreeVideoPlaybackClock::milliseconds(Instant now) const
{
    const Instant total = m_accumulated + (m_playingSince ? now - *m_playingSince : Instant::zero());
    // Only the sum is truncated, so short stretches lose nothing one by one.
    return std::chrono::duration_cast<std::chrono::milliseconds>(total).count();
}

} // namespace kivora
