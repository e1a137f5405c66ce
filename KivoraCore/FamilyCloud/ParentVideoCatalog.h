#pragma once

#include "KivoraCore/FamilyCloud/FamilyVideoCatalog.h"

#include <QJsonValue>
#include <QSet>
#include <QUuid>

namespace kivora {

/// The parents' master copy of the family's shared-video catalogue: the payload of the
/// record "videos-<family>" ("KVFamilyVideos") in the household zone. `receipts` holds the
/// ids of the add requests already applied; it only grows, so an add request applied once is
/// never applied again, even after its entry was removed.
struct ParentVideoCatalog {
    FamilyVideoCatalog catalog;
    QSet<QUuid> receipts;

    bool operator==(const ParentVideoCatalog &) const = default;

    static ParentVideoCatalog fromJson(const QJsonValue &value);
    /// Writes "catalog" and "receipts" (an array of id texts, in no particular order).
    QJsonValue toJson() const;
};

} // namespace kivora
