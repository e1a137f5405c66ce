#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QException>
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <type_traits>

namespace kivora {

/// Starts `work` on the thread pool (utility work the GUI thread awaits).
template <typename Work>
QFuture<std::invoke_result_t<Work>> startMigrationWork(Work work)
{
    return QtConcurrent::run(QThreadPool::globalInstance(), std::move(work));
}

/// The value of `running`, or the very exception its work threw. A future keeps only
/// QException subclasses as they are and wraps every other exception as QUnhandledException
/// ("std::exception"), which would lose the sentence of a FileError or of a migration check:
/// it is unwrapped here.
template <typename Value>
QCoro::Task<Value> awaitMigrationWork(QFuture<Value> running)
{
    std::exception_ptr original;
    try {
        co_return co_await running;
    } catch (const QUnhandledException &unhandled) {
        original = unhandled.exception();
        if (!original)
            throw;
    }
    std::rethrow_exception(original);
}

/// Both of the above at once.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work>> migrationWorkOffThread(Work work)
{
    return awaitMigrationWork(startMigrationWork(std::move(work)));
}

} // namespace kivora
