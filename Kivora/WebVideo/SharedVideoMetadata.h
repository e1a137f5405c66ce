#pragma once

#include "KivoraCore/Video/LibraryWebPage.h"

#include <QByteArray>
#include <QUrl>

#include <qcorotask.h>

#include <optional>

class QNetworkAccessManager;

namespace kivora {

/// What a look at a web video page found without showing it: a cover picture, the
/// video's length, the direct address of its media file, and whether the video can only
/// play on the page (protected, blob or data source, HLS or DASH playlist).
struct SharedVideoMetadata {
    std::optional<QByteArray> cover;
    std::optional<double> duration;
    std::optional<QUrl> media;
    bool onlineOnly = false;

    /// What the page's video reports.
    struct Sources {
        std::optional<QUrl> poster;
        std::optional<QUrl> media;
        std::optional<double> duration;
        bool onlineOnly = false;
    };

    /// Loads the page unseen in a web player in probe mode and polls it every half second,
    /// for 24 seconds at most, until the wanted facts are there: a poster (`wantsCover`), a
    /// duration or a media address (`wantsDuration`), or with `mediaOnly` a media address
    /// or the news that the video plays online only. Never fails; gives what it found.
    static QCoro::Task<Sources> probePage(LibraryWebPage page, bool wantsCover, bool wantsDuration, bool mediaOnly);
    /// `probePage`, then the poster downloaded as the cover (when wanted). Unless `mediaOnly`,
    /// a cover still missing is the media file's first frame and a duration still missing is
    /// the media file's own (18 seconds for that work). Never fails.
    static QCoro::Task<SharedVideoMetadata> load(LibraryWebPage page, bool wantsCover, bool wantsDuration,
                                                 bool mediaOnly, QNetworkAccessManager *network = nullptr);
    /// The picture at `address` as a JPEG cover of at most 640 pixels. Throws a network
    /// failure, PairingFailure "此文件无法用作封面。" for a file that is not a picture.
    static QCoro::Task<QByteArray> downloadCover(QUrl address, QNetworkAccessManager *network = nullptr);
};

} // namespace kivora
