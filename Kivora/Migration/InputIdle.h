#pragma once

#include <QObject>

namespace kivora {

/// How long this computer's user has not touched keyboard or mouse, from the X server's
/// screen-saver extension. Wayland offers programs no such figure: there (and without an
/// X display) it is unknown, and the migration window, which locks when idle, only locks when
/// it leaves the front. GUI thread.
class InputIdle : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    /// Seconds since the last input event; -1 when unknown.
    Q_INVOKABLE static double seconds();
};

} // namespace kivora
