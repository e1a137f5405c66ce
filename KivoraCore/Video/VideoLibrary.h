#pragma once

#include "KivoraCore/Video/LibraryVideo.h"
#include "KivoraCore/Video/VideoBookmark.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QUuid>

namespace kivora {

/// One open video library: its catalogue, the children's bookmarks, tag names and covers.
/// GUI thread.
class VideoLibrary {
public:
    virtual ~VideoLibrary() = default;

    /// The catalogue's videos, in catalogue order.
    virtual QList<LibraryVideo> videos() const = 0;
    /// The bookmarks of the child profile `profile`, by video id; empty when it has none.
    virtual QMap<QUuid, VideoBookmark> bookmarks(const QUuid &profile) const = 0;
    /// The video's tag names: a family-shared video's own, else the library's tags in
    /// library order.
    virtual QStringList tagNames(const LibraryVideo &video) const = 0;
    /// The cover image of `coverID`. Throws when it cannot be read or opened.
    virtual QByteArray cover(const QUuid &coverID) const = 0;
};

} // namespace kivora
