/*
 * Turns one frame of the item's window into `shown`; without a window the signal is emitted inside
 * `request()` itself.
 */
#include "Kivora/DesignSystem/NextFrame.h"

#include "Kivora/DesignSystem/AfterNextFrame.h"

#include <QQuickWindow>

namespace kivora {

NextFrame::NextFrame(QQuickItem *parent) : QQuickItem(parent)
{
}

void NextFrame::request()
{
    if (QQuickWindow *shownIn = window())
        AfterNextFrame::run(*shownIn, *this, [this] { emit shown(); });
    else
        emit shown();
}

} // namespace kivora
