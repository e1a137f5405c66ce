#pragma once

#include <QJsonValue>
#include <QUuid>

namespace kivora {

/// The manifest of one review preview: the payload of the record "video-review-<version>"
/// ("KVVideoReviewAsset") in a computer's activity zone, next to its part records
/// "video-review-<version>-part-<n>". `ready` is set once every part is stored.
struct ReviewPreviewManifest {
    /// One part holds at most this many bytes of the review copy.
    static constexpr qint64 partBytes = 16777216;

    QUuid family;
    qint64 parts = 0;
    bool ready = false;

    /// The number of parts of a file of `size` bytes (at least 1 byte).
    static qint64 partCount(qint64 size) { return ((size - 1) >> 24) + 1; }

    bool operator==(const ReviewPreviewManifest &) const = default;

    static ReviewPreviewManifest fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
