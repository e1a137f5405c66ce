#pragma once

// QCoro::waitFor never returns when the awaited task throws; this waits for the task's
// outcome and rethrows its exception on the caller's side.

#include <QCoroTask>

#include <exception>
#include <optional>

namespace kivora::test {

template <typename T>
T awaitMigrationTask(QCoro::Task<T> task)
{
    std::exception_ptr failure;
    std::optional<T> value;
    QCoro::waitFor([&]() -> QCoro::Task<> {
        try {
            value = co_await task;
        } catch (...) {
            failure = std::current_exception();
        }
    }());
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*value);
}

inline void awaitMigrationTask(QCoro::Task<> task)
{
    std::exception_ptr failure;
    QCoro::waitFor([&]() -> QCoro::Task<> {
        try {
            co_await task;
        } catch (...) {
            failure = std::current_exception();
        }
    }());
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kivora::test
