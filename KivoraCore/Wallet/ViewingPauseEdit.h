#pragma once

#include <QJsonValue>

namespace kivora {

/// The viewing pause of the rules in force with the revision it belongs to.
struct ViewingPauseEdit {
    bool paused = false;
    qint64 revision = 0;

    static ViewingPauseEdit fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
