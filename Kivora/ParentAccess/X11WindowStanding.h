#pragma once

class QWindow;

/// Where a window stands on an X display as the X server sees it, whatever Qt believes:
/// another program can unmap a window (`xdotool windowunmap`) or put a window of its own
/// above it, and Qt's own state does not follow.
namespace kivora::X11WindowStanding {

enum class Standing {
    /// Mapped, and no mapped window of another program lies over any part of it.
    onTop,
    /// Not mapped (or not viewable) any more.
    unmapped,
    /// Mapped, but another visible window stands above it and overlaps it.
    covered,
    /// Not on X11, or the server could not be asked.
    unknown,
};

/// Asks the X server now (a few round trips).
Standing of(QWindow *window);

} // namespace kivora::X11WindowStanding
