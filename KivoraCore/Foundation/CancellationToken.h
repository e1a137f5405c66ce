#pragma once

#include <atomic>
#include <memory>

namespace kivora {

/// A flag shared by a task and whoever may cancel it; long searches check it at their
/// checkpoints. Copies share the flag; safe from any thread.
class CancellationToken {
public:
    CancellationToken() : m_flag(std::make_shared<std::atomic<bool>>(false)) {}

    void cancel() const { m_flag->store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return m_flag->load(std::memory_order_relaxed); }

private:
    std::shared_ptr<std::atomic<bool>> m_flag;
};

} // namespace kivora
