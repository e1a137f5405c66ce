#pragma once

class QWindow;

/// The X input focus, taken by the program itself for the locked learning window.
namespace kivora::X11InputFocus {

/// Gives `window` the input focus now (on X11; elsewhere nothing happens). Unlike
/// QWindow::requestActivate, which X ignores once another program took the focus later
/// than the last event this program saw, this does not depend on a timestamp.
void take(QWindow *window);

} // namespace kivora::X11InputFocus
