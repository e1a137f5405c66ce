#pragma once

#include <QString>
#include <Qt>

class QKeyEvent;

namespace kivora {

/// What key capture reads of one key-down event.
struct KeyPress {
    /// The characters as typed (Shift and Caps Lock applied).
    QString text;
    /// The characters of the physical key without any modifier (its first-level symbol
    /// in the current layout).
    QString unshifted;
    Qt::KeyboardModifiers modifiers;
    /// The Qt key code (for keys without characters, such as Insert).
    int key = 0;
    /// The physical key as an evdev scan code; -1 when unknown.
    int scanCode = -1;
    bool isAutoRepeat = false;

    static KeyPress fromEvent(const QKeyEvent &event);
};

} // namespace kivora
