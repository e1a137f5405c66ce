#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <type_traits>
#include <utility>

namespace kivora {

/// Runs `work` on the global thread pool. The future holds its result, or the exception it
/// threw stored as it was, so awaiting the future (QCoro) rethrows the original type
/// rather than QtConcurrent's QUnhandledException wrapper.
template <class Work>
QFuture<std::invoke_result_t<Work &>> runOffThread(Work work)
{
    using Result = std::invoke_result_t<Work &>;
    return QtConcurrent::run(QThreadPool::globalInstance(),
                             [work = std::move(work)](QPromise<Result> &promise) mutable {
                                 try {
                                     if constexpr (std::is_void_v<Result>)
                                         work();
                                     else
                                         promise.addResult(work());
                                 } catch (...) {
                                     promise.setException(std::current_exception());
                                 }
                             });
}

} // namespace kivora
