#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace kivora::test {

/// Looks at the top-level windows of an X display (Xvfb in the end-to-end tests) the
/// way a window manager would: finds them by title, reads their size and size hints,
/// resizes them, takes their picture and asks them to close.
class XWindowProbe {
public:
    XWindowProbe();
    ~XWindowProbe();
    XWindowProbe(const XWindowProbe &) = delete;
    XWindowProbe &operator=(const XWindowProbe &) = delete;

    bool isConnected() const { return m_connection != nullptr; }

    /// A mapped top-level window whose title is exactly `title`.
    std::optional<uint32_t> findWindow(const QString &title);
    /// The largest mapped top-level window that the process `pid` says it owns
    /// (_NET_WM_PID), whatever its title.
    std::optional<uint32_t> findWindowOfProcess(qint64 pid);
    QSize size(uint32_t window);
    /// The minimum size the client asked for in WM_NORMAL_HINTS, if any.
    std::optional<QSize> minimumSize(uint32_t window);
    /// The maximum size the client asked for in WM_NORMAL_HINTS, if any.
    std::optional<QSize> maximumSize(uint32_t window);
    /// The names of the states in the window's _NET_WM_STATE ("_NET_WM_STATE_ABOVE"...).
    QStringList netWmStates(uint32_t window);
    /// Whether the window asks for a frame in _MOTIF_WM_HINTS (true when it says nothing).
    bool wantsDecorations(uint32_t window);
    /// Sends WM_DELETE_WINDOW, as a click on the title bar's close button does.
    void requestClose(uint32_t window);
    /// Whether this client could grab the keyboard, as a window manager does for its
    /// shortcuts; a grab that succeeds is released at once.
    bool canGrabKeyboard();
    /// The same for the pointer.
    bool canGrabPointer();
    /// Moves the input focus off every program's window (to the root window), as
    /// activating another program does.
    void takeFocus();
    /// Resizes the window as a window manager would (there is none under Xvfb).
    void resize(uint32_t window, QSize size);
    /// Moves and resizes the window in one request, so that its program never lays it out
    /// at the new place with the old size.
    void setGeometry(uint32_t window, const QRect &geometry);
    /// What the window shows now, as a 24-bit display draws it; null on failure.
    QImage grab(uint32_t window);

private:
    uint32_t atom(const char *name);
    QString atomName(uint32_t atom);
    QString title(uint32_t window);
    std::optional<QSize> sizeHint(uint32_t window, uint32_t flag, int index);

    xcb_connection_t *m_connection = nullptr;
    uint32_t m_root = 0;
};

} // namespace kivora::test
