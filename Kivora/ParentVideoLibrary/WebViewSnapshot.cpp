#include "Kivora/ParentVideoLibrary/WebViewSnapshot.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QSharedPointer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace kivora {

namespace {

/// One snapshot under way: answers once, whether the picture arrives or the view goes first
/// (a view that is gone never delivers its picture).
struct PendingSnapshot {
    std::function<void(std::optional<QImage>)> done;
    QSharedPointer<QQuickItemGrabResult> grab;

    void finish(std::optional<QImage> image)
    {
        if (!done)
            return;
        auto answer = std::exchange(done, nullptr);
        // The grab holds the connection that holds this: released on a later turn, never
        // inside its own signal.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [released = std::exchange(grab, {})] {}, Qt::QueuedConnection);
        answer(std::move(image));
    }
};

} // namespace

void takeWebViewSnapshot(QObject *view, int width, std::function<void(std::optional<QImage>)> done)
{
    auto pending = std::make_shared<PendingSnapshot>();
    pending->done = std::move(done);
    auto *item = qobject_cast<QQuickItem *>(view);
    if (item && item->window() && item->width() > 0 && item->height() > 0) {
        const int height = std::max(1, int(std::lround(width * item->height() / item->width())));
        pending->grab = item->grabToImage(QSize(width, height));
    }
    if (!pending->grab) {
        // Answered on a later turn, as a picture would be.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [pending] { pending->finish(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    QObject::connect(pending->grab.data(), &QQuickItemGrabResult::ready, pending->grab.data(), [pending] {
        const QImage image = pending->grab ? pending->grab->image() : QImage();
        pending->finish(image.isNull() ? std::nullopt : std::optional(image));
    });
    QObject::connect(item, &QObject::destroyed, pending->grab.data(), [pending] { pending->finish(std::nullopt); });
}

} // namespace kivora
