#pragma once

#include "KivoraPlatform/Cloud/CloudStore.h"

#include <QFuture>
#include <QPromise>
#include <QString>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <type_traits>

namespace kivora {

/// Runs store work off the caller's thread, one block at a time, on a thread of its own.
/// The store is opened on that thread on first use; a failure to open reaches every block
/// as the CloudError it threw. Awaiting the returned future (QCoro) resumes the caller on
/// its own thread and rethrows a block's exception with its original type.
class CloudWorker {
public:
    explicit CloudWorker(const QString &folder);
    /// Waits for the queued blocks.
    ~CloudWorker();
    CloudWorker(const CloudWorker &) = delete;
    CloudWorker &operator=(const CloudWorker &) = delete;

    const QString &folder() const { return m_folder; }

    template <typename Block>
    QFuture<std::invoke_result_t<Block &, CloudStore &>> run(Block block);

private:
    /// The store; only called on the worker's thread.
    CloudStore &store();

    QString m_folder;
    std::unique_ptr<CloudStore> m_store;
    // Declared last so that it is destroyed first, finishing the blocks while the store exists.
    std::unique_ptr<QThreadPool> m_pool;
};

template <typename Block>
QFuture<std::invoke_result_t<Block &, CloudStore &>> CloudWorker::run(Block block)
{
    using Result = std::invoke_result_t<Block &, CloudStore &>;
    auto promise = std::make_shared<QPromise<Result>>();
    promise->start();
    QFuture<Result> future = promise->future();
    m_pool->start([this, promise, block = std::move(block)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                block(store());
            } else {
                promise->addResult(block(store()));
            }
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

} // namespace kivora
