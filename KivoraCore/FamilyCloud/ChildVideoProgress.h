#pragma once

#include "KivoraCore/Video/VideoBookmark.h"

#include <QJsonValue>
#include <QMap>
#include <QUuid>

namespace kivora {

/// Where one household child stands in the family's videos on this computer.
struct ChildVideoProgress {
    /// The child's binding generation on this computer.
    qint64 generation = 0;
    /// Video id → bookmark.
    QMap<QUuid, VideoBookmark> bookmarks;

    bool operator==(const ChildVideoProgress &) const = default;

    static ChildVideoProgress fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
