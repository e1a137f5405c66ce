#include "Kivora/DesignSystem/AfterNextFrame.h"

#include <QQuickWindow>
#include <QTimer>

#include <atomic>
#include <memory>
#include <utility>

namespace kivora::AfterNextFrame {

void run(QQuickWindow &window, QObject &context, std::function<void()> work)
{
    // Whichever comes first, the frame or the timer, runs the work and ends the other.
    auto *timer = new QTimer(&context);
    timer->setSingleShot(true);
    auto due = std::make_shared<std::function<void()>>(std::move(work));
    const auto once = [timer, due] {
        if (!*due)
            return;
        const std::function<void()> now = std::exchange(*due, {});
        timer->deleteLater();
        now();
    };
    // A frame a render thread had taken before this call shows the scene without the
    // caller's change: only a frame synchronized after it counts. The GUI thread waits
    // while a frame is synchronized, so every synchronization seen from here on is later.
    auto synchronized = std::make_shared<std::atomic_bool>(false);
    QObject::connect(
        &window, &QQuickWindow::afterSynchronizing, timer, [synchronized] { *synchronized = true; },
        Qt::DirectConnection);
    // Queued: the frame is over, and the work runs on the GUI thread. The connections end
    // with the timer.
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, timer,
        [synchronized, once] {
            if (*synchronized)
                once();
        },
        Qt::QueuedConnection);
    QObject::connect(timer, &QTimer::timeout, &context, once);
    timer->start(longestWaitMilliseconds);
    window.update();
}

} // namespace kivora::AfterNextFrame
