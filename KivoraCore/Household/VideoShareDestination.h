#pragma once

#include <QJsonValue>
#include <QString>
#include <QUuid>

namespace kivora {

/// A household named as the place a video is shared to, in a form that can be stored and
/// sent. Fixed once made.
///
/// JSON: "family" (UUID text), "name", "member" and "owner", all required.
struct VideoShareDestination {
    /// The household id.
    QUuid family;
    /// The household name when the destination was made.
    QString name;
    /// The user record name of the account that made the destination.
    QString member;
    /// The user record name of the household's owner.
    QString owner;

    /// Whether both name the same household for the same account, whatever its name.
    bool sameTarget(const VideoShareDestination &other) const;

    static VideoShareDestination fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const VideoShareDestination &) const = default;
};

} // namespace kivora
