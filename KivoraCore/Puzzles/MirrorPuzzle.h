#pragma once

#include <QJsonValue>
#include <QSet>

namespace kivora {

/// The child's state of a mirror-light level: the turned mirrors and whether the lamp is on.
struct MirrorPuzzle {
    QSet<int> flipped;
    bool lightOn = false;

    static MirrorPuzzle fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const MirrorPuzzle &) const = default;
};

} // namespace kivora
