/*
 * Sends keyboard and pointer input to the X server through XTest over a connection of its own.
 * Every key, button and motion goes through fake(), which returns only after the server has
 * handled it, so a sequence of calls keeps its order. typeText() sits on top: it picks a key of
 * the US layout for a character where there is one, and otherwise borrows an unused key that it
 * remaps and finally clears. Apart from isConnected() and keycodeOf(), the methods need a working
 * connection, so a test checks isConnected() first.
 */
#include "tests/support/XKeyInjector.h"

#include "tests/support/XDisplayConnection.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace kivora::test {

XKeyInjector::XKeyInjector() : m_connection(connectToDisplay(), &xcb_disconnect)
{
    if (m_connection)
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection.get())).data->root;
}

XKeyInjector::~XKeyInjector() = default;

void XKeyInjector::fake(uint8_t type, uint8_t detail, int16_t x, int16_t y)
{
    // XCB_CURRENT_TIME is 0, which XTest takes as no delay. The root and the coordinates matter
    // only for motion events.
    xcb_test_fake_input(m_connection.get(), type, detail, XCB_CURRENT_TIME, m_root, x, y, 0);
    // Wait for the server to take it, so the order with the test's own calls is kept.
    std::free(xcb_get_input_focus_reply(m_connection.get(), xcb_get_input_focus(m_connection.get()), nullptr));
}

void XKeyInjector::press(uint8_t keycode)
{
    fake(XCB_KEY_PRESS, keycode);
}

void XKeyInjector::release(uint8_t keycode)
{
    fake(XCB_KEY_RELEASE, keycode);
}

void XKeyInjector::tap(uint8_t keycode)
{
    press(keycode);
    release(keycode);
}

void XKeyInjector::chord(uint8_t modifier, uint8_t keycode)
{
    press(modifier);
    tap(keycode);
    // The modifier goes up last; left down, it would change every key that follows.
    release(modifier);
}

void XKeyInjector::click(QPoint screenPosition, uint8_t button)
{
    // XTest button events carry no position of their own: they happen wherever the pointer is.
    moveTo(screenPosition);
    fake(XCB_BUTTON_PRESS, button);
    fake(XCB_BUTTON_RELEASE, button);
}

void XKeyInjector::moveTo(QPoint screenPosition)
{
    // Detail 0 makes the coordinates absolute; 1 would make them relative to the pointer.
    fake(XCB_MOTION_NOTIFY, 0, int16_t(screenPosition.x()), int16_t(screenPosition.y()));
}

void XKeyInjector::drag(QPoint from, QPoint to, uint8_t button)
{
    constexpr int steps = 12;
    fake(XCB_MOTION_NOTIFY, 0, int16_t(from.x()), int16_t(from.y()));
    fake(XCB_BUTTON_PRESS, button);
    for (int step = 1; step <= steps; ++step) {
        // Multiplying before dividing makes the last step land exactly on the target: over 100
        // pixels, step 1 is at 8, step 2 at 17 and step 12 at 100.
        const QPoint at = from + (to - from) * step / steps;
        QThread::msleep(15);
        fake(XCB_MOTION_NOTIFY, 0, int16_t(at.x()), int16_t(at.y()));
    }
    QThread::msleep(15);
    fake(XCB_BUTTON_RELEASE, button);
}

void XKeyInjector::focus(uint32_t window)
{
    // Needs no round trip: the server handles one connection's requests in order, so keys faked
    // afterwards come after the focus change.
    xcb_set_input_focus(m_connection.get(), XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_flush(m_connection.get());
}

void XKeyInjector::typeDigits(const QString &digits)
{
    for (const QChar character : digits) {
        // The top row: "1" to "9" are key codes 10 to 18, "0" is 19.
        if (character.isDigit())
            tap(character == u'0' ? 19 : uint8_t(10 + character.digitValue() - 1));
    }
}

std::optional<uint8_t> XKeyInjector::spareKey(int *keysymsPerKey)
{
    xcb_connection_t *connection = m_connection.get();
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const uint8_t first = setup->min_keycode;
    const int count = setup->max_keycode - first + 1;
    xcb_get_keyboard_mapping_reply_t *mapping =
        xcb_get_keyboard_mapping_reply(connection, xcb_get_keyboard_mapping(connection, first, uint8_t(count)), nullptr);
    if (!mapping)
        return std::nullopt;
    const int perKey = mapping->keysyms_per_keycode;
    const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
    std::optional<uint8_t> spare;
    // Searches from the highest key code down. Each key owns perKey consecutive keysyms, and it is
    // unused only when all of them are 0.
    for (int key = count - 1; key >= 0 && !spare; --key) {
        const bool unused = std::all_of(keysyms + key * perKey, keysyms + (key + 1) * perKey,
                                        [](xcb_keysym_t keysym) { return keysym == 0; });
        if (unused)
            spare = uint8_t(first + key);
    }
    // The keysyms point into the reply, so it is freed only after the search.
    std::free(mapping);
    *keysymsPerKey = perKey;
    return spare;
}

void XKeyInjector::typeOnSpareKey(uint8_t spare, int keysymsPerKey, uint32_t keysym)
{
    xcb_connection_t *connection = m_connection.get();
    // The same keysym fills every column of the key, so Shift or another keyboard group does not
    // change the character.
    const std::vector<xcb_keysym_t> row(size_t(keysymsPerKey), keysym);
    xcb_change_keyboard_mapping(connection, 1, spare, uint8_t(keysymsPerKey), row.data());
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    // The program reads the new keyboard map before the key arrives.
    QThread::msleep(150);
    if (keysym != 0)
        tap(spare);
}

bool XKeyInjector::typeText(const QString &text)
{
    // Characters of the US keyboard go through their own keys: remapping a key per
    // character races with the program reading the new map when the machine is busy, and
    // the same key remapped twice in a row can arrive as the earlier character.
    std::optional<uint8_t> spare;
    int keysymsPerKey = 0;
    for (const uint ucs : text.toUcs4()) {
        // A character beyond U+FFFF does not fit a QChar; the null QChar matches neither a key nor
        // a digit and leads to the spare key.
        const QChar character = ucs < 0x10000 ? QChar(char16_t(ucs)) : QChar();
        if (const std::optional<uint8_t> key = keycodeOf(character)) {
            if (character.isUpper())
                chord(ShiftL, *key);
            else
                tap(*key);
            continue;
        }
        // isDigit() also accepts digits of other scripts, such as U+0663, which would otherwise be
        // typed as a plain 3.
        if (character.isDigit() && character.unicode() < 0x80) {
            typeDigits(QString(character));
            continue;
        }
        // The spare key is looked up once, at the first character that needs it, and then reused.
        // On failure the characters before this one have already been typed.
        if (!spare && !(spare = spareKey(&keysymsPerKey)))
            return false;
        // Keysyms of Unicode characters are the code point with 0x01000000 set.
        typeOnSpareKey(*spare, keysymsPerKey, ucs < 0x100 ? ucs : 0x01000000 | ucs);
    }
    // Clearing the key makes it count as unused again, so the next call can find it.
    if (spare)
        typeOnSpareKey(*spare, keysymsPerKey, 0);
    return true;
}

std::optional<uint8_t> XKeyInjector::keycodeOf(QChar character)
{
    static const QString rows[] = {QStringLiteral("qwertyuiop"), QStringLiteral("asdfghjkl;"),
                                   QStringLiteral("zxcvbnm,./")};
    static const uint8_t rowStarts[] = {Q, A, Z};
    if (character == u' ')
        return Space;
    // Key codes run on without a gap within a row, so the column is the offset: "e" is column 2 of
    // the row from Q (24), which gives 26.
    for (int row = 0; row < 3; ++row) {
        const qsizetype column = rows[row].indexOf(character.toLower());
        if (column >= 0)
            return uint8_t(rowStarts[row] + column);
    }
    return std::nullopt;
}

} // namespace kivora::test
