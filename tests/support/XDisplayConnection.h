#pragma once

#include <xcb/xcb.h>

#include <QThread>

namespace kivora::test {

/// A connection to the X display that DISPLAY names, or null. The X server resets when its
/// last client leaves (as between two tests); a connection tried meanwhile is refused, so
/// this tries again for a few seconds.
inline xcb_connection_t *connectToDisplay()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
        if (!xcb_connection_has_error(connection))
            return connection;
        xcb_disconnect(connection);
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            break;
        QThread::msleep(50);
    }
    return nullptr;
}

} // namespace kivora::test
