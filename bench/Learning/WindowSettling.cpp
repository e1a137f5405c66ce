#include "bench/Learning/WindowSettling.h"

#include "tests/support/XWindowProbe.h"

#include <QThread>

#include <chrono>

namespace kivora::bench {

namespace {

/// Between two pictures: often enough to time a reaction to a few milliseconds, seldom
/// enough to leave the measured program most of a core.
constexpr int pictureIntervalMilliseconds = 15;

/// Pixels that may differ between two pictures of one settled window: a text field's
/// blinking caret, never a page or a dialog.
constexpr int caretPixels = 80;

double millisecondsSince(qint64 origin, qint64 nanoseconds)
{
    return double(nanoseconds - origin) / 1e6;
}

/// Whether `a` and `b` show different things (more than a caret apart).
bool differ(const QImage &a, const QImage &b)
{
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return true;
    int different = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *lineA = reinterpret_cast<const quint32 *>(a.constScanLine(y));
        const auto *lineB = reinterpret_cast<const quint32 *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (lineA[x] != lineB[x] && ++different > caretPixels)
                return true;
        }
    }
    return false;
}

} // namespace

qint64 WindowSettling::steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QImage WindowSettling::picture()
{
    return m_display.grab(m_window);
}

std::optional<double> WindowSettling::firstChange(const QImage &before, qint64 origin, int timeoutMilliseconds)
{
    const qint64 deadline = steadyNanoseconds() + qint64(timeoutMilliseconds) * 1000000;
    while (steadyNanoseconds() < deadline) {
        const qint64 taken = steadyNanoseconds();
        const QImage now = picture();
        if (!now.isNull() && differ(now, before))
            return millisecondsSince(origin, taken);
        QThread::msleep(pictureIntervalMilliseconds);
    }
    return std::nullopt;
}

std::optional<double> WindowSettling::settled(qint64 origin, int quietMilliseconds, int timeoutMilliseconds)
{
    const qint64 deadline = steadyNanoseconds() + qint64(timeoutMilliseconds) * 1000000;
    QImage last;
    qint64 lastChange = steadyNanoseconds();
    while (steadyNanoseconds() < deadline) {
        const qint64 taken = steadyNanoseconds();
        QImage now = picture();
        if (differ(now, last)) {
            last = std::move(now);
            lastChange = taken;
        } else if (taken - lastChange >= qint64(quietMilliseconds) * 1000000) {
            return millisecondsSince(origin, lastChange);
        }
        QThread::msleep(pictureIntervalMilliseconds);
    }
    return std::nullopt;
}

} // namespace kivora::bench
