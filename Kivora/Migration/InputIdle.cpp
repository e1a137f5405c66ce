/*
 * Asks the X server's screen-saver extension for the idle time and gives up with -1 at the first
 * step that yields nothing: no X11 application, no display, no extension, no info record or a
 * failed query.
 */
#include "Kivora/Migration/InputIdle.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace kivora {

double InputIdle::seconds()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return -1;
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase))
        return -1;
    XScreenSaverInfo *info = XScreenSaverAllocInfo();
    if (!info)
        return -1;
    const Status status = XScreenSaverQueryInfo(display, DefaultRootWindow(display), info);
    // The extension counts in milliseconds, so 2500 becomes 2.5.
    const double idle = status ? double(info->idle) / 1000.0 : -1;
    XFree(info);
    return idle;
}

} // namespace kivora
