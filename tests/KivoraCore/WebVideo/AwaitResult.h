#pragma once

#include <qcorotask.h>

#include <exception>
#include <optional>

namespace kivora::test {

/// Waits for `task` on a nested event loop and gives its result or throws what it threw
/// (QCoro::waitFor alone never returns from a task that throws).
template <class T>
T awaitResult(QCoro::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr failure;
    QCoro::waitFor([&]() -> QCoro::Task<> {
        try {
            value = co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
    }());
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*value);
}

} // namespace kivora::test
