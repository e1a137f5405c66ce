#pragma once

#include "bench/Practice/CpuTimes.h"

#include <QObject>

#include <atomic>

class QQuickWindow;

namespace kivora::bench {

/// Finds the first frame of a window that shows a change: after `markChange()` (GUI thread,
/// when the watched value changed) it waits for the scene to be synchronised, which is
/// when the render loop takes the items' new state, and notes the moment and the CPU times
/// at the swap that ends that frame. Works with the threaded and the basic render loop.
class FrameProbe : public QObject {
    Q_OBJECT

public:
    explicit FrameProbe(QQuickWindow &window);

    struct Frame {
        qint64 nanoseconds = 0; // steady clock
        CpuTimes cpu;
    };

    /// Forgets the last change and its frame.
    void reset();
    bool frameShown() const { return m_state.load(std::memory_order_acquire) == Shown; }
    /// Valid once `frameShown()`.
    Frame frame() const { return m_frame; }
    /// Frames swapped since the window was shown.
    int swaps() const { return m_swaps.load(); }

    static qint64 steadyNanoseconds();

public slots:
    void markChange();

signals:
    /// Emitted from the render thread; connect queued.
    void shown();

private:
    enum State { Idle, Changed, Synchronised, Shown };

    void afterSynchronizing();
    void frameSwapped();

    std::atomic<int> m_state{Idle};
    std::atomic<int> m_swaps{0};
    Frame m_frame;
};

} // namespace kivora::bench
