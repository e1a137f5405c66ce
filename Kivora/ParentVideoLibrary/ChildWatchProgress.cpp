/*
 * Works out one child's progress on one video from the bookmark and the journal, without keeping
 * state. The later of the two dates is found first, since its presence is what counts as watched
 * when the status is chosen.
 */
#include "Kivora/ParentVideoLibrary/ChildWatchProgress.h"

#include "KivoraCore/Video/VideoClock.h"

#include <algorithm>
#include <cmath>

namespace kivora {

namespace {

std::optional<Date> laterOf(const std::optional<Date> &first, const std::optional<Date> &second)
{
    if (!first)
        return second;
    if (!second)
        return first;
    return std::max(*first, *second);
}

QString statusText(const std::optional<VideoBookmark> &bookmark, std::optional<double> duration, bool watched,
                   bool journalLoaded, bool journalFailed)
{
    // The order decides: a bookmark outranks the journal, so its position shows even while the
    // journal is being read. Loaded is asked before failed, so a failed rereading after a good one
    // still says unwatched.
    if (bookmark) {
        if (bookmark->finished)
            return QStringLiteral("已看完");
        QString text = QStringLiteral("看到 ") + formatVideoClock(bookmark->seconds);
        if (duration)
            text += QStringLiteral(" / ") + formatVideoClock(*duration);
        return text;
    }
    if (watched)
        return QStringLiteral("已观看，未记录播放位置");
    if (journalLoaded)
        return QStringLiteral("未观看");
    if (journalFailed)
        return QStringLiteral("暂无播放位置");
    return QStringLiteral("正在读取…");
}

} // namespace

ChildWatchProgress ChildWatchProgress::make(const std::optional<VideoBookmark> &bookmark, std::optional<double> duration,
                                            std::optional<Date> journalDate, bool journalLoaded, bool journalFailed)
{
    ChildWatchProgress progress;
    progress.latest = laterOf(bookmark ? bookmark->updatedAt : std::nullopt, journalDate);
    progress.status = statusText(bookmark, duration, progress.latest.has_value(), journalLoaded, journalFailed);
    progress.position = bookmark && !bookmark->finished;
    // Without a positive duration there is no share to compute, and no bar.
    if (bookmark && duration && *duration > 0) {
        const double share = bookmark->finished ? 1.0 : bookmark->seconds / *duration;
        // 60 s of 240 s gives 0.25, 250 s gives 1, a negative position 0. NaN needs its own test
        // because std::min would pass it on.
        progress.bar = std::isnan(share) || share < 0 ? 0.0 : std::min(share, 1.0);
    }
    return progress;
}

} // namespace kivora
