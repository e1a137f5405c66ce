#include "Kivora/Practice/PoolThreadPainting.h"
#include "tests/support/TestRegistry.h"

#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

using namespace kivora;

namespace {

const QRect paintedArea(10, 20, 30, 15);

// A picture filled with red, whose `area` is painted again half-transparent blue.
QImage repaintedPicture()
{
    QImage picture(80, 60, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    paintOnPoolThread(picture, paintedArea, [](QPainter &painter) { painter.fillRect(0, 0, 80, 60, QColor(0, 0, 255, 128)); });
    return picture;
}

void verifyRepainted(const QImage &picture)
{
    QCOMPARE(picture.pixelColor(paintedArea.topLeft()), QColor(0, 0, 255, 128));
    QCOMPARE(picture.pixelColor(paintedArea.bottomRight()), QColor(0, 0, 255, 128));
    // Outside the area the picture is as it was.
    QCOMPARE(picture.pixelColor(paintedArea.topLeft() - QPoint(1, 1)), QColor(Qt::red));
    QCOMPARE(picture.pixelColor(paintedArea.bottomRight() + QPoint(1, 1)), QColor(Qt::red));
}

} // namespace

class PoolThreadPaintingTest : public QObject {
    Q_OBJECT

private slots:
    // The area is cleared before it is painted: nothing of the old picture shows through.
    void paintsTheAreaAfreshAndNothingElse() { verifyRepainted(repaintedPicture()); }

    // With every thread of the pool taken, the picture is still painted, not left waiting.
    void paintsWhileThePoolIsBusy()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        QSemaphore started;
        QSemaphore release;
        const int threads = pool->maxThreadCount();
        for (int i = 0; i < threads; ++i) {
            pool->start([&started, &release] {
                started.release();
                release.acquire();
            });
        }
        QVERIFY(started.tryAcquire(threads, 10000));
        const QImage picture = repaintedPicture();
        release.release(threads);
        pool->waitForDone();
        verifyRepainted(picture);
    }

    // Painting asked for on a thread of the pool itself runs there.
    void paintsWhenAskedOnAPoolThread()
    {
        QImage picture;
        QSemaphore done;
        QThreadPool::globalInstance()->start([&picture, &done] {
            picture = repaintedPicture();
            done.release();
        });
        QVERIFY(done.tryAcquire(1, 10000));
        verifyRepainted(picture);
    }
};

KIVORA_REGISTER_TEST(PoolThreadPaintingTest)
#include "PoolThreadPaintingTest.moc"
