#pragma once

#include <QAbstractEventDispatcher>

#include <coroutine>
#include <memory>
#include <mutex>

namespace kivora {

/// Where the worker's answers resume the coroutines of one thread: that thread's event
/// dispatcher, for as long as it lives. A target is closed for good before its dispatcher
/// goes (the main thread's when the application object is destroyed, another QThread's
/// when it finishes); an answer that comes after that is dropped, its coroutine never
/// resumed. Thread-safe.
class CloudResumeTarget {
public:
    explicit CloudResumeTarget(QAbstractEventDispatcher *dispatcher) : m_dispatcher(dispatcher) {}

    /// The calling thread's open target; none when the thread has no event dispatcher.
    static std::shared_ptr<CloudResumeTarget> ofCurrentThread();
    /// Closes the calling thread's target, if it has one: for the application's end.
    static void closeForCurrentThread();

    /// Queues `handle`'s resumption on the target's thread, unless the target is closed.
    void resume(std::coroutine_handle<> handle);
    void close();
    bool isOpen() const;

private:
    mutable std::mutex m_mutex;
    QAbstractEventDispatcher *m_dispatcher;
};

} // namespace kivora
