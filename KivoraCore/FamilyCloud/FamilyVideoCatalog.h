#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

namespace kivora {

/// One web video the parents share with the whole family.
struct SharedVideo {
    QUuid id;
    QString name;
    /// The web page the video plays from.
    QUrl page;
    QStringList tags;

    bool operator==(const SharedVideo &) const = default;

    static SharedVideo fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

/// The family's free-video catalogue, as the parents publish it for each computer: the
/// payload of the record "videos-<family>" in the computer's control zone.
struct FamilyVideoCatalog {
    QUuid family;
    qint64 revision = 0;
    QList<SharedVideo> videos;

    /// What a family that never published a catalogue has: revision 0, no videos.
    static FamilyVideoCatalog empty(const QUuid &family) { return {family, 0, {}}; }
    /// Whether one video id is listed twice.
    bool hasDuplicates() const;

    bool operator==(const FamilyVideoCatalog &) const = default;

    static FamilyVideoCatalog fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
