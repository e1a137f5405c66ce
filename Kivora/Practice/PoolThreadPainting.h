#pragma once

#include <QRect>

#include <functional>

class QImage;
class QPainter;

namespace kivora {

/// Runs `work` on a thread of Qt's global thread pool when one is free (else right here),
/// and returns when it is done.
///
/// Why: Qt's raster engine splits every fill taller than about a hundred lines across that
/// pool and waits for it, unless it already runs on one of the pool's threads. For a
/// picture of many such fills, waking the pool for each costs more than the fills
/// themselves; as one task on the pool, the fills stay on its thread.
void runOnPoolThread(const std::function<void()> &work);

/// Clears `area` of `image` (pixels) and paints it again with `paint`, clipped to it, on a
/// thread of the pool (runOnPoolThread).
void paintOnPoolThread(QImage &image, const QRect &area, const std::function<void(QPainter &)> &paint);

} // namespace kivora
