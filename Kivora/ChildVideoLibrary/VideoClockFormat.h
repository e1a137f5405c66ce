#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace kivora {

/// The video clock for the views ("VideoClock.format(seconds)"): "1:05", "1:00:00", or "—"
/// for a time that cannot be shown.
class VideoClockFormat : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(VideoClock)
    QML_SINGLETON

public:
    static VideoClockFormat *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE QString format(double seconds) const;

private:
    VideoClockFormat() = default;
};

} // namespace kivora
