#pragma once

#include <QJsonValue>
#include <QString>
#include <QUuid>

namespace kivora {

/// One tag of the parent's tag list, in the parent's display order.
struct LibraryTag {
    QUuid id;
    QString name;

    bool operator==(const LibraryTag &) const = default;

    static LibraryTag fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
