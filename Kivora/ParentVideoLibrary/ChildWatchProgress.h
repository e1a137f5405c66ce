#pragma once

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Video/VideoBookmark.h"

#include <QString>

#include <optional>

namespace kivora {

/// What the parents' progress sheet shows for one child and one video.
struct ChildWatchProgress {
    /// "已看完", "看到 1:05 / 4:00", "已观看，未记录播放位置", "未观看", "暂无播放位置" or "正在读取…".
    QString status;
    /// The status is a position (drawn with even digits).
    bool position = false;
    /// The bar's value from 0 to 1; none when no bar is shown.
    std::optional<double> bar;
    /// When the child last watched: the later of the bookmark's date and the journal's.
    std::optional<Date> latest;

    /// `bookmark` is the child's stored position, `duration` the video's; `journalDate` the
    /// child's newest journal watch of it; `journalLoaded` whether the journal was read
    /// (successfully, at least once), `journalFailed` whether the last reading failed.
    static ChildWatchProgress make(const std::optional<VideoBookmark> &bookmark, std::optional<double> duration,
                                   std::optional<Date> journalDate, bool journalLoaded, bool journalFailed);
};

} // namespace kivora
