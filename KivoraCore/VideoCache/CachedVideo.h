#pragma once

#include "KivoraCore/VideoCache/CacheRecord.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

/// One stored copy: one entry folder of the cache, named by the id of the transfer that
/// stored it.
struct CachedVideo {
    QUuid id;
    /// The record's video name; "无法读取的缓存" when the record cannot be read.
    QString name;
    /// Size of the entry folder's items.
    qint64 bytes = 0;
    std::optional<CacheRecord> record;
    /// The copy must not be played.
    bool damaged = false;

    bool operator==(const CachedVideo &) const = default;
};

} // namespace kivora
