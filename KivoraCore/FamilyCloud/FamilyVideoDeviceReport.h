#pragma once

#include "KivoraCore/FamilyCloud/ChildVideoProgress.h"
#include "KivoraCore/FamilyCloud/ReportedVideo.h"
#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Foundation/JsonEachEntry.h"
#include "KivoraCore/Household/HouseholdChild.h"
#include "KivoraCore/Video/VideoThumbnail.h"

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

/// What this computer's video library holds and how each video stands, for the parents:
/// the payload of the record "video-library-<family>" ("KVVideoLibraryReport") in
/// the computer's activity zone.
struct FamilyVideoDeviceReport {
    QUuid family;
    QUuid device;
    Date observedAt;
    QList<ReportedVideo> videos;
    /// Household child id → the child's progress on this computer.
    QMap<QUuid, ChildVideoProgress> children;
    /// Video id → the cover id that versions its thumbnail.
    std::optional<QMap<QUuid, QUuid>> thumbnailVersions;
    /// Entries of "videos" that do not decode (damaged, or a state of a later version): left
    /// out of `videos`. Not written: the computer writes its report whole from its library.
    using Unreadable = Json::UnreadableEntry;
    QList<Unreadable> unreadable{};

    /// A report without thumbnail versions; the publisher sets them.
    static FamilyVideoDeviceReport make(const QUuid &family, const QUuid &device, Date observedAt,
                                        QList<ReportedVideo> videos, QMap<QUuid, ChildVideoProgress> children);

    /// The progress of `child` on this computer: none when the child is assigned to no or
    /// another computer, or the stored progress is of another generation of the child.
    std::optional<ChildVideoProgress> progress(const HouseholdChild &child) const;
    /// The published thumbnail of `video`; none when the report names no version for it.
    std::optional<VideoThumbnail> thumbnail(const QUuid &video) const;

    /// Whether `newer` says nothing this report does not: same family, device, videos,
    /// children, and thumbnail versions (which this report must have). `observedAt` is
    /// left out.
    bool holdsSameAs(const FamilyVideoDeviceReport &newer) const;

    bool operator==(const FamilyVideoDeviceReport &) const = default;

    /// DecodingError when a member other than one video does not decode.
    static FamilyVideoDeviceReport fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
