#pragma once

#include <QPoint>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

struct xcb_connection_t;

namespace kivora::test {

/// Presses real keys and mouse buttons on the X display through XTest, as a person at
/// the keyboard would: the server routes them to the focused window.
class XKeyInjector {
public:
    // X key codes (evdev scan code + 8) of a standard keyboard.
    enum Key : uint8_t {
        Escape = 9, One = 10, Two = 11, BackSpace = 22, Tab = 23, Q = 24, BracketLeft = 34, BracketRight = 35,
        Return = 36, ControlL = 37, A = 38, F6 = 72, Home = 110, PageUp = 112, End = 115, PageDown = 117,
        F = 41, J = 44, K = 45, ShiftL = 50, Z = 52, V = 55, Space = 65, Up = 111, Left = 113, Right = 114,
        Down = 116, Insert = 118, Delete = 119, AltL = 64, G = 42, W = 25, F10 = 76
    };

    XKeyInjector();
    ~XKeyInjector();
    XKeyInjector(const XKeyInjector &) = delete;
    XKeyInjector &operator=(const XKeyInjector &) = delete;

    bool isConnected() const { return m_connection != nullptr; }

    void press(uint8_t keycode);
    void release(uint8_t keycode);
    void tap(uint8_t keycode);
    /// Taps `keycode` while `modifier` is held.
    void chord(uint8_t modifier, uint8_t keycode);
    void click(QPoint screenPosition, uint8_t button);
    /// Moves the pointer to `screenPosition` (the screen's edge for a place beyond it).
    void moveTo(QPoint screenPosition);
    /// Presses `button` at `from`, moves to `to` in small steps and releases it there.
    void drag(QPoint from, QPoint to, uint8_t button);
    /// Gives `window` the input focus, as a window manager does when it is clicked.
    void focus(uint32_t window);
    /// Taps the digit keys of the top row for `digits` (other characters are skipped).
    void typeDigits(const QString &digits);
    /// Types any text one character at a time: letters, digits, the space and ";,./" on
    /// their own keys of a US keyboard (capitals with Shift); any other character, as an
    /// input method would commit it, on a key the keyboard leaves unused, remapped for it.
    /// False when such a character needs an unused key and the keyboard has none.
    bool typeText(const QString &text);
    /// The key that types `character` (a letter of either case, ";", "," "." "/" or the
    /// space) on a US keyboard without Shift.
    static std::optional<uint8_t> keycodeOf(QChar character);

private:
    /// A key code the keyboard map leaves empty, with the map's keysyms per key.
    std::optional<uint8_t> spareKey(int *keysymsPerKey);
    /// Maps `keysym` on `spare` and taps it; keysym 0 only clears the key.
    void typeOnSpareKey(uint8_t spare, int keysymsPerKey, uint32_t keysym);
    void fake(uint8_t type, uint8_t detail, int16_t x = 0, int16_t y = 0);

    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t *)> m_connection;
    uint32_t m_root = 0;
};

} // namespace kivora::test
