#pragma once

// QCoro::waitFor never returns when the awaited task throws; this waits for the task's
// outcome and rethrows its exception on the caller's side.

#include <QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

namespace kivora::test {

template <typename T>
T awaitMigrationTask(QCoro::Task<T> task)
{
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    QCoro::waitFor([&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                value = true;
            } else {
                value = co_await task;
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }());
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*value);
}

} // namespace kivora::test
