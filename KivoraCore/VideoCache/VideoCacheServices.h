#pragma once

#include "KivoraCore/Foundation/CancellationToken.h"
#include "KivoraCore/Video/LibraryWebPage.h"
#include "KivoraCore/Video/VaultMedia.h"
#include "KivoraCore/Video/VideoReview.h"
#include "KivoraCore/VideoCache/CacheDownloadLimits.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <qcorotask.h>

#include <functional>
#include <optional>

namespace kivora {

/// A stored copy's cover (JPEG) and measured length in seconds.
struct CachePreview {
    QByteArray cover;
    double duration = 0;
};

/// What an unseen look at a video page found.
struct CachePageProbe {
    std::optional<QByteArray> cover;
    std::optional<double> duration;
    std::optional<QUrl> media;
    bool onlineOnly = false;
};

/// An item an opening of the cache could not read and moved to "Set aside": where it lies
/// now and the sentence that tells the parents of it.
struct CacheSetAsideItem {
    QString path;
    QString sentence;
};

/// What the video cache asks of the program around it; the application fills these in with
/// its cover maker, page probe, frame screener and reward player. Any left empty does
/// nothing (no preview, nothing found, a screening that is unavailable).
struct VideoCacheServices {
    /// The cover and length of the vault video `input`; `fullLength` also proves that its
    /// last seconds are readable. Runs on the thread pool; throws when it cannot be made.
    using PreviewMaker = std::function<CachePreview(const VaultInput &input, bool fullLength)>;
    PreviewMaker preview;
    /// Looks at `page` unseen for a cover and a length (when wanted), and with `mediaOnly`
    /// for its media address or the news that it plays online only.
    using PageProber = std::function<QCoro::Task<CachePageProbe>(LibraryWebPage page, bool wantsCover,
                                                                 bool wantsDuration, bool mediaOnly)>;
    PageProber probePage;
    /// Screens the sealed copy `copy` frame by frame, reading the vault file as it goes (no
    /// plain copy is written): a review of `version` in state clear or pending with the flagged
    /// stretches. Runs on the thread pool; throws when it cannot, and OperationCancelled once
    /// `stop` is set.
    using FileScreener = std::function<VideoReview(const VaultInput &copy, const QUuid &version,
                                                   const CancellationToken &stop)>;
    FileScreener screenFile;
    /// The reward player closes the child's tab of the library video `video`.
    std::function<void(const QUuid &video)> closeLibraryTab;
    /// The reward player closes every tab playing the cache entry `entry`.
    std::function<void(const QUuid &entry)> closeTabs;
    /// Told of each item the opening sets aside, so the parents' notice keeps it past this
    /// run; GUI thread.
    std::function<void(const CacheSetAsideItem &item)> itemSetAside;
    CacheDownloadLimits limits;
};

} // namespace kivora
