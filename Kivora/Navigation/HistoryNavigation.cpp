/*
 * Packs a navigator's current flags and titles into a value with two callable steps.
 */
#include "Kivora/Navigation/HistoryNavigation.h"

#include <QPointer>

namespace kivora {

HistoryNavigationActions HistoryNavigation::actions()
{
    // The steps may outlive this navigator; once it is destroyed they do nothing.
    const QPointer<HistoryNavigation> self(this);
    return HistoryNavigationActions{
        .canGoBack = canGoBack(),
        .canGoForward = canGoForward(),
        .backTitle = backTitle(),
        .forwardTitle = forwardTitle(),
        .back = [self] { if (self) self->back(); },
        .forward = [self] { if (self) self->forward(); },
    };
}

} // namespace kivora
