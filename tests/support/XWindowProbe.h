#pragma once

#include <QImage>
#include <QSize>
#include <QString>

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
    QSize size(uint32_t window);
    /// The minimum size the client asked for in WM_NORMAL_HINTS, if any.
    std::optional<QSize> minimumSize(uint32_t window);
    /// Sends WM_DELETE_WINDOW, as a click on the title bar's close button does.
    void requestClose(uint32_t window);
    /// Resizes the window as a window manager would (there is none under Xvfb).
    void resize(uint32_t window, QSize size);
    /// What the window shows now, as a 24-bit display draws it; null on failure.
    QImage grab(uint32_t window);

private:
    uint32_t atom(const char *name);
    QString title(uint32_t window);

    xcb_connection_t *m_connection = nullptr;
    uint32_t m_root = 0;
};

} // namespace kivora::test
