#include "Kivora/Typing/KeyPress.h"

#include "Kivora/Typing/UnshiftedKeySymbols.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace kivora {

namespace {

// xkb key codes (X11 and Wayland) are evdev scan codes plus 8.
constexpr quint32 xkbKeycodeOffset = 8;

bool usesXkbKeycodes()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

// Without a keymap: the printable Qt key code stands for the unshifted symbol.
QString unshiftedFromQtKey(const QKeyEvent &event)
{
    const int key = event.key();
    if (key >= 0x20 && key <= 0x7e)
        return QString(QChar(key)).toLower();
    return event.modifiers() & Qt::ControlModifier ? QString() : event.text();
}

} // namespace

KeyPress KeyPress::fromEvent(const QKeyEvent &event)
{
    KeyPress press;
    press.text = event.text();
    press.modifiers = event.modifiers();
    press.key = event.key();
    press.isAutoRepeat = event.isAutoRepeat();
    if (usesXkbKeycodes() && event.nativeScanCode() > xkbKeycodeOffset)
        press.scanCode = int(event.nativeScanCode() - xkbKeycodeOffset);
    const std::optional<QString> symbol =
        UnshiftedKeySymbols::instance().text(event.nativeScanCode(), event.nativeModifiers());
    press.unshifted = symbol ? *symbol : unshiftedFromQtKey(event);
    return press;
}

} // namespace kivora
