#pragma once

#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraPlatform/Cloud/CloudRecord.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace kivora::VideoRecordNames {

// The names of the family video records in a computer's device zones and the household
// zone. A computer keeps its records for a family under that family's id.

/// "video-library-<family>" ("KVVideoLibraryReport", activity zone).
inline QString report(const QUuid &family)
{
    return QStringLiteral("video-library-") + uuidText(family);
}

/// "video-cache-requests-<family>" ("KVVideoCacheRequests", control zone).
inline QString cacheRequests(const QUuid &family)
{
    return QStringLiteral("video-cache-requests-") + uuidText(family);
}

/// "videos-<family>": "KVFreeVideos" in a control zone, "KVFamilyVideos" in the household zone.
inline QString catalog(const QUuid &family)
{
    return QStringLiteral("videos-") + uuidText(family);
}

/// "video-review-<version>": the manifest of a review preview (activity zone).
inline QString previewManifest(const QUuid &version)
{
    return QStringLiteral("video-review-") + uuidText(version);
}

/// "video-review-<version>-part-<n>".
inline QString previewPart(const QUuid &version, qint64 index)
{
    return previewManifest(version) + QStringLiteral("-part-") + QString::number(index);
}

/// The record a device zone holds to say which household it belongs to.
inline QString deviceMarker()
{
    return QStringLiteral("household");
}

/// Whether a device zone's marker names `family` in its "familyID", as exact text.
inline bool marksFamily(const std::optional<CloudRecord> &marker, const QUuid &family)
{
    const auto text = marker ? marker->valueAs<QString>(QStringLiteral("familyID")) : std::nullopt;
    return text && *text == uuidText(family);
}

} // namespace kivora::VideoRecordNames
