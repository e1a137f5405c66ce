#pragma once

#include "KivoraPlatform/Cloud/CloudResumeTarget.h"

#include <QThread>

#include <atomic>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace kivora {

/// The answer of one block of store work, shared by the worker that computes it and the
/// coroutine that awaits it.
template <typename Result>
struct CloudWorkerAnswer {
    enum Phase : int { Running, Done, Awaited };

    std::atomic<int> phase{Running};
    std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value{};
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    std::shared_ptr<CloudResumeTarget> resumer;

    /// Called once, when the block has ended (on the worker's thread) or was dropped at the
    /// application's end. A coroutine whose thread's target has closed is not resumed.
    void finish()
    {
        if (phase.exchange(Done, std::memory_order_acq_rel) != Awaited)
            return;
        resumer->resume(waiter);
    }
};

/// A block of store work handed to the worker, awaited once with co_await: the awaiting
/// coroutine resumes on its own thread with the block's result, or its exception. When the
/// answer is there before the coroutine suspends, it goes on at once; otherwise the answer
/// resumes it through its thread's event dispatcher (one queued call, no watcher object),
/// unless that dispatcher is going or gone (CloudResumeTarget).
template <typename Result>
class CloudWorkerCall {
public:
    explicit CloudWorkerCall(std::shared_ptr<CloudWorkerAnswer<Result>> answer) : m_answer(std::move(answer)) {}

    bool await_ready() const noexcept
    {
        return m_answer->phase.load(std::memory_order_acquire) == CloudWorkerAnswer<Result>::Done;
    }

    bool await_suspend(std::coroutine_handle<> handle) noexcept
    {
        m_answer->waiter = handle;
        m_answer->resumer = CloudResumeTarget::ofCurrentThread();
        if (!m_answer->resumer) {
            // A thread without an event loop cannot be resumed later: it waits here.
            while (m_answer->phase.load(std::memory_order_acquire) != CloudWorkerAnswer<Result>::Done)
                QThread::yieldCurrentThread();
            return false;
        }
        int expected = CloudWorkerAnswer<Result>::Running;
        // False when the answer came in meanwhile: the coroutine goes on at once.
        return m_answer->phase.compare_exchange_strong(expected, CloudWorkerAnswer<Result>::Awaited,
                                                       std::memory_order_acq_rel);
    }

    Result await_resume()
    {
        if (m_answer->error)
            std::rethrow_exception(m_answer->error);
        if constexpr (!std::is_void_v<Result>)
            return std::move(*m_answer->value);
    }

private:
    std::shared_ptr<CloudWorkerAnswer<Result>> m_answer;
};

} // namespace kivora
