#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWindow;

namespace kivora::WindowPlacement {

/// The frame (title bar and borders included, as `margins` give them) of a window whose
/// content is `contentSize`, centred over the frame `over` (over `available` itself when
/// `over` is empty) and moved as little as needed to lie inside `available`, the screen's
/// area left free by panels; a window larger than that area is made to fit it.
QRect centredFrame(QSize contentSize, QMargins margins, QRect over, QRect available);

/// Places `window`, about to be shown, with `centredFrame` on the free area of its screen:
/// over `over` when that window is shown, else in the middle of the area. The window's
/// frame is what is placed, so the title bar never ends up above the screen; its minimum
/// size shrinks when the area is smaller. The frame margins are the window's own once the
/// window manager decorated it, else those of `over`.
void placeCentred(QWindow &window, const QWindow *over = nullptr);

} // namespace kivora::WindowPlacement
