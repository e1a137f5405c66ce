#include "bench/Practice/FrameProbe.h"

#include <QQuickWindow>

#include <chrono>

namespace kivora::bench {

FrameProbe::FrameProbe(QQuickWindow &window)
{
    // Direct: the render thread must note the frame itself, not when the GUI thread is free.
    connect(&window, &QQuickWindow::afterSynchronizing, this, &FrameProbe::afterSynchronizing, Qt::DirectConnection);
    connect(&window, &QQuickWindow::frameSwapped, this, &FrameProbe::frameSwapped, Qt::DirectConnection);
}

qint64 FrameProbe::steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void FrameProbe::reset()
{
    m_state.store(Idle);
}

void FrameProbe::markChange()
{
    int idle = Idle;
    m_state.compare_exchange_strong(idle, Changed);
}

void FrameProbe::afterSynchronizing()
{
    // The GUI thread is blocked during synchronisation, so a change marked before it is
    // part of this frame.
    int changed = Changed;
    m_state.compare_exchange_strong(changed, Synchronised);
}

void FrameProbe::frameSwapped()
{
    m_swaps.fetch_add(1);
    if (m_state.load() != Synchronised)
        return;
    m_frame = {steadyNanoseconds(), CpuTimes::now()};
    m_state.store(Shown, std::memory_order_release);
    emit shown();
}

} // namespace kivora::bench
