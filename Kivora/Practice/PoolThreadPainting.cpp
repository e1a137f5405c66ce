#include "Kivora/Practice/PoolThreadPainting.h"

#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

namespace kivora {

void paintOnPoolThread(QImage &image, const QRect &area, const std::function<void(QPainter &)> &paint)
{
    const auto paintArea = [&image, &area, &paint] {
        QPainter painter(&image);
        painter.setClipRect(area);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(area, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        paint(painter);
    };
    QThreadPool *pool = QThreadPool::globalInstance();
    if (pool->contains(QThread::currentThread())) {
        paintArea();
        return;
    }
    QSemaphore painted;
    // A pool busy with other work paints nothing here: the picture is painted right away.
    if (!pool->tryStart([&paintArea, &painted] {
            paintArea();
            painted.release();
        })) {
        paintArea();
        return;
    }
    painted.acquire();
}

} // namespace kivora
