#pragma once

#include <QRect>

#include <functional>

class QImage;
class QPainter;

namespace kivora {

/// Clears `area` of `image` (pixels) and paints it again with `paint`, clipped to it, then
/// returns. The painting runs on a thread of Qt's global thread pool when one is free.
///
/// Why: Qt's raster engine splits every fill taller than about a hundred lines across that
/// pool and waits for it, unless it already runs on one of the pool's threads. For a
/// picture of many such fills, waking the pool for each costs more than the fills
/// themselves; as one task on the pool, the fills stay on its thread.
void paintOnPoolThread(QImage &image, const QRect &area, const std::function<void(QPainter &)> &paint);

} // namespace kivora
