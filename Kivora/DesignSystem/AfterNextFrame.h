#pragma once

#include <QObject>

#include <functional>

class QQuickWindow;

namespace kivora::AfterNextFrame {

/// How long work waits at most for a frame: a window that is hidden or covered may draw
/// none.
constexpr int longestWaitMilliseconds = 250;

/// Runs `work` once on the GUI thread after `window` has shown its next frame, so that
/// what the caller changed just before (a "saving" state, a busy indicator) is on the
/// screen while the work blocks; after `longestWaitMilliseconds` when no frame comes.
/// Nothing runs once `context` is gone.
void run(QQuickWindow &window, QObject &context, std::function<void()> work);

} // namespace kivora::AfterNextFrame
