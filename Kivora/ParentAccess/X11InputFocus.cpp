#include "Kivora/ParentAccess/X11InputFocus.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

namespace kivora::X11InputFocus {

void take(QWindow *window)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // X refuses the focus for a window that is not on screen yet.
    if (!x11 || !x11->connection() || !window || !window->isExposed())
        return;
    xcb_connection_t *connection = x11->connection();
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window->winId()), XCB_CURRENT_TIME);
    xcb_flush(connection);
}

} // namespace kivora::X11InputFocus
