#pragma once

#include <QString>

#include <cstdint>

struct xcb_connection_t;

namespace kivora::test {

/// Types on the X display (Xvfb) through XTest, as a person at the keyboard would, into
/// the window given the input focus.
class XKeyboard {
public:
    // X key codes (evdev scan code + 8) of a standard keyboard.
    enum Key : uint8_t { Q = 24, Return = 36, ControlL = 37 };

    XKeyboard();
    ~XKeyboard();
    XKeyboard(const XKeyboard &) = delete;
    XKeyboard &operator=(const XKeyboard &) = delete;

    bool isConnected() const { return m_connection != nullptr; }

    /// Gives `window` the input focus, as a window manager does when it is clicked.
    void focus(uint32_t window);
    void tap(uint8_t keycode);
    /// Taps `keycode` while `modifier` is held.
    void chord(uint8_t modifier, uint8_t keycode);
    /// Taps the digit keys of `digits` (other characters are skipped).
    void typeDigits(const QString &digits);

private:
    void fake(uint8_t type, uint8_t keycode);

    xcb_connection_t *m_connection = nullptr;
};

} // namespace kivora::test
