/*
 * Computes a window's frame in centredFrame(), which touches no window, and applies it in
 * placeCentred(). Sizes change between content and frame by the same margins in both directions.
 */
#include "Kivora/DesignSystem/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace kivora::WindowPlacement {

namespace {

/// The start of a span of `length` centred on `centre`, kept inside [first, first + room).
int placedSpan(int centre, int length, int first, int room)
{
    // With centre 100, length 400, first 0 and room 1920 the start of -100 becomes 0. A length
    // beyond the room leaves `first` as the only allowed start.
    const int start = centre - length / 2;
    return std::clamp(start, first, first + std::max(0, room - length));
}

QScreen *screenFor(const QWindow &window, const QWindow *over)
{
    if (over && over->screen())
        return over->screen();
    return window.screen() ? window.screen() : QGuiApplication::primaryScreen();
}

} // namespace

QRect centredFrame(QSize contentSize, QMargins margins, QRect over, QRect available)
{
    const QSize frameSize = (contentSize.grownBy(margins)).boundedTo(available.size());
    const QPoint centre = (over.isEmpty() ? available : over).center();
    return {QPoint(placedSpan(centre.x(), frameSize.width(), available.left(), available.width()),
                   placedSpan(centre.y(), frameSize.height(), available.top(), available.height())),
            frameSize};
}

void placeCentred(QWindow &window, const QWindow *over)
{
    const QScreen *screen = screenFor(window, over);
    if (!screen)
        return;
    // A hidden `over` still chooses the screen, but not the centre.
    const bool overShown = over && over->isVisible();
    const QMargins margins = window.frameMargins().isNull() && overShown ? over->frameMargins() : window.frameMargins();
    const QRect frame = centredFrame(window.size(), margins, overShown ? over->frameGeometry() : QRect(),
                                     screen->availableGeometry());
    const QSize content = frame.size().shrunkBy(margins);
    // Lowered before the resize, since a larger minimum would keep the window from shrinking to
    // `content`.
    window.setMinimumSize(window.minimumSize().boundedTo(content));
    window.resize(content);
    window.setFramePosition(frame.topLeft());
}

} // namespace kivora::WindowPlacement
