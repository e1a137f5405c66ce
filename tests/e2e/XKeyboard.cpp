/*
 * Opens its own connection to the X server and sends faked key events over it, which go to the
 * window that has the focus, so focus() comes before the key methods. tap(), chord() and
 * typeDigits() all end in fake(), which flushes after each event so that none waits in the
 * client's buffer.
 */
#include "tests/e2e/XKeyboard.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace kivora::test {

namespace {

/// The key code of a digit on the top row: "1" to "9" are 10 to 18, "0" is 19.
uint8_t digitKey(QChar digit)
{
    // '7' gives 10 + 7 - 1 = 16; '0' needs its own case, since the formula would give 9.
    return digit == u'0' ? 19 : uint8_t(10 + digit.digitValue() - 1);
}

} // namespace

XKeyboard::XKeyboard()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        // A failed xcb_connect still returns an object that has to be freed; m_connection stays
        // null.
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
}

XKeyboard::~XKeyboard()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

void XKeyboard::focus(uint32_t window)
{
    xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
}

void XKeyboard::tap(uint8_t keycode)
{
    fake(XCB_KEY_PRESS, keycode);
    fake(XCB_KEY_RELEASE, keycode);
}

void XKeyboard::chord(uint8_t modifier, uint8_t keycode)
{
    fake(XCB_KEY_PRESS, modifier);
    tap(keycode);
    fake(XCB_KEY_RELEASE, modifier);
}

void XKeyboard::typeDigits(const QString &digits)
{
    for (const QChar character : digits) {
        if (character.isDigit())
            tap(digitKey(character));
    }
}

void XKeyboard::fake(uint8_t type, uint8_t keycode)
{
    xcb_test_fake_input(m_connection, type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_connection);
}

} // namespace kivora::test
