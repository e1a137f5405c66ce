#pragma once

#include "KivoraCore/Foundation/KivoraError.h"

#include <QFuture>
#include <QThread>

#include <QCoroFuture>
#include <QCoroTask>

#include <optional>

namespace kivora::test {

/// How awaiting a future ended, seen from the coroutine.
template <class T>
struct Awaited {
    std::optional<T> value;
    QString failure; ///< the PairingFailure's sentence
    QThread *resumeThread = nullptr;
};

/// Awaits `future` in a coroutine, as GUI code does.
template <class T>
QCoro::Task<Awaited<T>> awaitFuture(QFuture<T> future)
{
    Awaited<T> awaited;
    try {
        awaited.value = co_await future;
    } catch (const PairingFailure &failure) {
        awaited.failure = failure.message();
    }
    awaited.resumeThread = QThread::currentThread();
    co_return awaited;
}

} // namespace kivora::test
