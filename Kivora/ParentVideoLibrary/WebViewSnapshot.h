#pragma once

#include <QImage>
#include <QObject>

#include <functional>
#include <optional>

namespace kivora {

/// Takes a picture of what the web view `view` (an item on screen) shows now, `width`
/// pixels wide at the view's aspect ratio, and hands it to `done` on the GUI thread exactly
/// once; none when the view is not on screen or the picture fails.
void takeWebViewSnapshot(QObject *view, int width, std::function<void(std::optional<QImage>)> done);

} // namespace kivora
