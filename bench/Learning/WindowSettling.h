#pragma once

#include <QImage>

#include <cstdint>
#include <optional>

namespace kivora::test {
class XWindowProbe;
}

namespace kivora::bench {

/// Watches what a top-level X window shows by taking its picture every few milliseconds:
/// when it first shows something new, and when it has settled (stopped changing). Times are
/// milliseconds from `origin` (a steady-clock moment in nanoseconds), each the moment of
/// the first picture that showed the change.
class WindowSettling {
public:
    WindowSettling(test::XWindowProbe &display, uint32_t window)
        : m_display(display)
        , m_window(window)
    {
    }

    /// The picture now.
    QImage picture();
    /// When the window first showed something other than `before`; nothing when it still
    /// showed `before` after `timeoutMilliseconds`.
    std::optional<double> firstChange(const QImage &before, qint64 origin, int timeoutMilliseconds);
    /// When the window showed the picture it then kept for `quietMilliseconds`; nothing
    /// when it kept changing for `timeoutMilliseconds`.
    std::optional<double> settled(qint64 origin, int quietMilliseconds, int timeoutMilliseconds);

    static qint64 steadyNanoseconds();

private:
    test::XWindowProbe &m_display;
    uint32_t m_window;
};

} // namespace kivora::bench
