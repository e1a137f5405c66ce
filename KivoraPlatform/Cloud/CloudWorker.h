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
///
/// A process makes a new store in a folder only the first time it opens one there. When the
/// database file is later found removed or replaced (CloudSqlite), the worker opens the
/// folder's store again only if it is the same store (the same store id, say after the
/// folder was restored from a copy); until then every block fails with
/// CloudError::storeUnavailable.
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

    /// Moves a damaged database aside (CloudFolder::setAsideDatabase) and makes a new, empty
    /// store in the folder; gives the path the damaged file now has. Fails with a local
    /// CloudError, and moves nothing, when the database is not damaged.
    QFuture<QString> setAsideDamagedStore();

private:
    template <typename Block>
    QFuture<std::invoke_result_t<Block &>> runOnThread(Block block);
    /// The store; only called on the worker's thread.
    CloudStore &store();
    std::unique_ptr<CloudStore> openStore();
    bool storeIsDamaged();
    QString setAsideOnThread();

    QString m_folder;
    std::unique_ptr<CloudStore> m_store;
    // Declared last so that it is destroyed first, finishing the blocks while the store exists.
    std::unique_ptr<QThreadPool> m_pool;
};

template <typename Block>
QFuture<std::invoke_result_t<Block &>> CloudWorker::runOnThread(Block block)
{
    using Result = std::invoke_result_t<Block &>;
    auto promise = std::make_shared<QPromise<Result>>();
    promise->start();
    QFuture<Result> future = promise->future();
    m_pool->start([promise, block = std::move(block)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                block();
            } else {
                promise->addResult(block());
            }
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

template <typename Block>
QFuture<std::invoke_result_t<Block &, CloudStore &>> CloudWorker::run(Block block)
{
    return runOnThread([this, block = std::move(block)]() mutable { return block(store()); });
}

} // namespace kivora
