#pragma once

#include <QQuickItem>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// Tells QML when its window has shown the next frame (QML type `NextFrame`): a view
/// changes what answers a click (an opening indicator), asks with `request()`, and starts
/// the heavy part on `shown`, so the answer is on the screen before the work blocks.
/// Without a window `shown` comes at once. Draws nothing. GUI thread.
class NextFrame : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit NextFrame(QQuickItem *parent = nullptr);

    /// `shown` follows the window's next frame (see AfterNextFrame::run); each request is
    /// answered once.
    Q_INVOKABLE void request();

signals:
    void shown();
};

} // namespace kivora
