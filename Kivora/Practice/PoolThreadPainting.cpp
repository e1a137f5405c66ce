/*
 * Hands painting to a pool thread and blocks the caller until it is done, so the work may refer to
 * the caller's locals.
 */
#include "Kivora/Practice/PoolThreadPainting.h"

#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

namespace kivora {

void runOnPoolThread(const std::function<void()> &work)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    if (pool->contains(QThread::currentThread())) {
        work();
        return;
    }
    QSemaphore done;
    // A pool busy with other work does nothing here: the work is done right away.
    if (!pool->tryStart([&work, &done] {
            work();
            done.release();
        })) {
        work();
        return;
    }
    // The task holds references to work and done, so returning before it finishes would leave them
    // dangling.
    done.acquire();
}

void paintOnPoolThread(QImage &image, const QRect &area, const std::function<void(QPainter &)> &paint)
{
    runOnPoolThread([&image, &area, &paint] {
        QPainter painter(&image);
        painter.setClipRect(area);
        // Source mode overwrites the pixels; blending transparent over them would change nothing.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(area, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        paint(painter);
    });
}

} // namespace kivora
