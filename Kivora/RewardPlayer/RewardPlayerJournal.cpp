// The reward player's watch journal: what plays at each tick, and one activity-journal
// line for each finished watch.
#include "Kivora/RewardPlayer/RewardPlayer.h"

#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Foundation/UuidText.h"

namespace kivora {

// Samples what plays at each step and hands it to a watch session; a record that comes back
// becomes one activity entry. A library video counts while its player reports playing, a website
// while its page is inside the allowed site and a sample exists. The sample also drives the
// free-video clock, so settling has to come after it.
void RewardPlayer::trackWatch(Instant now)
{
    std::optional<VideoWatchSession::Item> item;
    if (const std::optional<LibraryVideo> video = selectedLibraryVideo()) {
        const LibraryTab *tab = currentLibraryTab();
        const bool playing = tab && tab->player->playing(now).has_value();
        // Called while the video is not playing too, so the clock learns that playing has ceased.
        if (video->usesCache())
            m_freeClock.advance(playing, now);
        if (playing) {
            item = VideoWatchSession::Item{
                uuidText(video->id), video->name,
                video->usesCache() ? VideoWatch::Source::free : VideoWatch::Source::reward,
                VideoWatch::Destination::library(video->id)};
        }
    } else if (const std::optional<VideoEntry> entry = selectedWebsite(); entry && m_media) {
        const QUrl address = m_media->address();
        const std::optional<ViewingMedia::Playing> sample = m_media->playing(now);
        if (address.isValid() && entry->isAcceptableURL(address) && sample) {
            QString title = sample->title;
            if (title.isEmpty())
                title = m_media->pageTitle();
            if (title.isEmpty())
                title = entry->name + QStringLiteral(" · ") + address.path();
            item = VideoWatchSession::Item{sample->id, title, VideoWatch::Source::website,
                                           VideoWatch::Destination::website(entry->id, address.toString())};
        }
    }
    // An empty item is passed on as well; skipping the call would hide from the session that
    // nothing plays any more.
    logFinishedWatch(m_watchSession.step(item, now, Date::now()));
}

void RewardPlayer::logFinishedWatch(const std::optional<VideoWatchSession::Record> &record)
{
    if (!record || !m_watchProfile)
        return;
    MacActivityLog &log = activityLog();
    const QString detail = record->video.title + QStringLiteral(" · ") + record->video.activityTitle();
    ActivityLog::Entry entry = log.entry(m_watchProfile->name, QStringLiteral("观看视频"), detail,
                                         &*m_watchProfile, ActivityModule::videoWatching);
    // Dated by the start of the watch, since the entry is written only after it is over.
    entry.date = record->start;
    entry.video = record->video;
    entry.videoDestination = record->destination;
    try {
        log.append(entry);
        // Reached only when the append did not throw, so the revision does not move for an entry
        // that failed to write.
        log.setVideoRevision(log.videoRevision() + 1);
    } catch (const std::exception &failure) {
        // The watch is not retried; viewing goes on.
        log.reportWriteFailure(failure);
    }
}

} // namespace kivora
