#pragma once

#include "KivoraCore/Video/LibraryTag.h"
#include "KivoraCore/Video/LibraryVideo.h"
#include "KivoraCore/Video/VideoBookmark.h"

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QUuid>

namespace kivora {

/// The whole library catalogue, the value sealed in the library's "catalog" file.
struct VideoLibraryIndex {
    /// In the parent's display order; JSON key "categories".
    QList<LibraryTag> tags;
    /// In catalogue order.
    QList<LibraryVideo> videos;
    /// Child profile id → video id → bookmark.
    QMap<QUuid, QMap<QUuid, VideoBookmark>> bookmarks;

    bool operator==(const VideoLibraryIndex &) const = default;

    static VideoLibraryIndex fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
