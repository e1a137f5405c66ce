/*
 * Answers symbol queries from a keymap that is built on first need and kept between queries. Once
 * the XKB extension is set up, the object also watches native events and drops the keymap when the
 * keyboard or its map changes, so the next query builds a fresh one. Without an X11 connection or
 * the extension it gives up for good, and callers must use their own fallback.
 */
#include "Kivora/Typing/UnshiftedKeySymbols.h"

#include "Kivora/Typing/TypingLogging.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace kivora {

namespace {

constexpr quint8 xkbNewKeyboardNotify = 0;
constexpr quint8 xkbMapNotify = 1;

// The layout group travels in bits 13 and 14 of the core key event state.
xkb_layout_index_t layoutOf(quint32 nativeModifiers)
{
    // State 0x2001 gives 1, the second layout; the Shift bit is shifted out.
    return (nativeModifiers >> 13) & 0x3;
}

xcb_connection_t *x11Connection()
{
    auto *application = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return application ? application->connection() : nullptr;
}

} // namespace

UnshiftedKeySymbols &UnshiftedKeySymbols::instance()
{
    static UnshiftedKeySymbols symbols;
    return symbols;
}

UnshiftedKeySymbols::~UnshiftedKeySymbols()
{
    dropKeymap();
    if (m_context)
        xkb_context_unref(m_context);
}

std::optional<QString> UnshiftedKeySymbols::text(quint32 keycode, quint32 nativeModifiers)
{
    // Key code 0 stands for no key, so it never triggers a load.
    if (keycode == 0 || (!m_keymap && !loadKeymap()))
        return std::nullopt;
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(m_keymap, keycode);
    if (layouts == 0)
        return std::nullopt;
    // A key may have fewer layouts than the keyboard: with group 1 active, a key that has a single
    // layout is read from layout 0.
    const xkb_layout_index_t layout = layoutOf(nativeModifiers) < layouts ? layoutOf(nativeModifiers) : 0;
    const xkb_keysym_t *symbols = nullptr;
    // Level 0 is the symbol without Shift. The array belongs to the keymap, so it is read at once
    // and not kept.
    if (xkb_keymap_key_get_syms_by_level(m_keymap, keycode, layout, 0, &symbols) < 1)
        return std::nullopt;
    const uint32_t codePoint = xkb_keysym_to_utf32(symbols[0]);
    // Keys such as the arrows have a symbol but no character.
    if (codePoint == 0)
        return std::nullopt;
    const char32_t character = codePoint;
    return QString::fromUcs4(&character, 1);
}

bool UnshiftedKeySymbols::loadKeymap()
{
    if (m_unavailable)
        return false;
    xcb_connection_t *connection = x11Connection();
    if (!connection) {
        m_unavailable = true;
        return false;
    }
    // An existing context shows that the extension is set up and the filter installed, so a reload
    // after a layout change skips both.
    if (!m_context) {
        quint16 major = 0;
        quint16 minor = 0;
        quint8 errorBase = 0;
        if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                         XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, &major, &minor, &m_xkbEventBase,
                                         &errorBase)) {
            qCWarning(lcTyping) << "The X server has no XKB extension; unshifted key symbols come from Qt";
            m_unavailable = true;
            return false;
        }
        m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        // Qt already asks for the keyboard events; watch them to notice layout changes.
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    // A failure here does not set m_unavailable, so the next query tries again.
    if (m_context && device >= 0)
        m_keymap = xkb_x11_keymap_new_from_device(m_context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    return m_keymap != nullptr;
}

void UnshiftedKeySymbols::dropKeymap()
{
    if (m_keymap)
        xkb_keymap_unref(m_keymap);
    // The null pointer is what makes the next text() call load the keymap again.
    m_keymap = nullptr;
}

bool UnshiftedKeySymbols::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit only marks events sent by another client, so it is masked off before the type is
    // compared.
    const quint8 type = event->response_type & 0x7f;
    // The XKB event's own type is its second byte.
    const bool keyboardChanged = type == XCB_MAPPING_NOTIFY
        || (type == m_xkbEventBase && (event->pad0 == xkbNewKeyboardNotify || event->pad0 == xkbMapNotify));
    if (keyboardChanged)
        dropKeymap();
    // The event is only observed; Qt must still receive it to update its own keymap.
    return false;
}

} // namespace kivora
