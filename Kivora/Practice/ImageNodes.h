#pragma once

class QImage;
class QQuickWindow;
class QSGImageNode;

namespace kivora {

/// `node` showing `image` from now on, with linear filtering; a new node made by `window`
/// when `node` is null. The node owns its texture: the one it showed before goes here.
/// Scene graph thread (in an item's updatePaintNode).
QSGImageNode *showImage(QQuickWindow &window, QSGImageNode *node, const QImage &image);

} // namespace kivora
