#pragma once

#include "KivoraPlatform/Cloud/CloudError.h"
#include "KivoraPlatform/Cloud/CloudStore.h"
#include "KivoraPlatform/Cloud/CloudWorkerCall.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace kivora {

/// Runs store work off the caller's thread, one block at a time, on a thread of its own.
/// The store is opened on that thread on first use; a failure to open reaches every block
/// as the CloudError it threw. Awaiting the returned call (co_await) resumes the caller on
/// its own thread and rethrows a block's exception with its original type.
///
/// A process makes a new store in a folder only the first time it opens one there. When the
/// database file is later found removed or replaced (CloudSqlite), the worker opens the
/// folder's store again only if it is the same store (the same store id, say after the
/// folder was restored from a copy); until then every block fails with
/// CloudError::storeUnavailable.
///
/// At the application's end (a post routine of the application object, while its event
/// dispatcher still stands) every worker of the process stops: the blocks already handed
/// to it run to their end (each write commits or rolls back whole), then its thread ends
/// and the store is closed. Their answers are dropped, never delivered to a dispatcher
/// that is going; the coroutines that await them are not resumed. A block handed to a
/// stopped worker fails at once with a local CloudError.
class CloudWorker {
public:
    explicit CloudWorker(const QString &folder);
    /// Runs the queued blocks, then ends the thread.
    ~CloudWorker();
    /// Stops every worker of the process as at the application's end (see above).
    static void stopAll();
    CloudWorker(const CloudWorker &) = delete;
    CloudWorker &operator=(const CloudWorker &) = delete;

    const QString &folder() const { return m_folder; }
    /// The id of the store this process uses in the worker's folder (see above); nothing
    /// until a worker of the process opened it.
    std::optional<qint64> storeID() const;
    /// Whether no block is queued or running (work aside does not count).
    bool isIdle() const { return m_pending.load(std::memory_order_acquire) == 0; }
    /// Whether the worker stopped at the application's end.
    bool isStopped() const { return m_stoppedForGood.load(std::memory_order_acquire); }

    template <typename Block>
    CloudWorkerCall<std::invoke_result_t<Block &, CloudStore &>> run(Block block);
    /// Runs `block(store)` like run(), unless `wanted` has turned false by the time its
    /// turn comes: then the store is not even opened, and the answer is nothing. For looks
    /// whose asker may be gone by then, and with it the folder they would have opened.
    template <typename Block>
    CloudWorkerCall<std::optional<std::invoke_result_t<Block &, CloudStore &>>>
    runWhileWanted(std::shared_ptr<const std::atomic<bool>> wanted, Block block);
    /// Runs `block()`, which needs no store, on the worker's thread; nobody waits for it,
    /// and it leaves the worker idle for isIdle() (it is no operation of anyone's). Its
    /// failures are dropped. Not run at all once the worker has stopped.
    template <typename Block>
    void runAside(Block block)
    {
        post(
            [block = std::move(block)](bool dropped) mutable {
                if (dropped)
                    return;
                try {
                    block();
                } catch (...) {
                    // Nobody waits for it: what it could not do is done another time.
                }
            },
            false);
    }
    /// Copies the store's write-ahead log into the database aside (CloudStore::checkpoint).
    void checkpointAside();

    /// Moves a damaged database aside (CloudFolder::setAsideDatabase) and makes a new, empty
    /// store in the folder; gives the path the damaged file now has. Fails with a local
    /// CloudError, and moves nothing, when the database is not damaged.
    CloudWorkerCall<QString> setAsideDamagedStore();

private:
    /// A block; called with true when it is refused instead of run.
    using Job = std::function<void(bool dropped)>;

    template <typename Block>
    CloudWorkerCall<std::invoke_result_t<Block &>> runOnThread(Block block);
    /// `counted`: an operation's block, which keeps the worker from being idle.
    void post(Job job, bool counted = true);
    void serve();
    /// Takes no more blocks, runs the queued ones and ends the thread.
    void stop();
    static CloudError stoppedError();
    /// The store; only called on the worker's thread.
    CloudStore &store();
    std::unique_ptr<CloudStore> openStore();
    bool storeIsDamaged();
    QString setAsideOnThread();

    QString m_folder;
    std::unique_ptr<CloudStore> m_store;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_sleeping = false;
    bool m_stopping = false;
    /// Stopped for good: blocks are no longer taken.
    bool m_stopped = false;
    /// Blocks posted and not yet ended.
    std::atomic<int> m_pending{0};
    std::atomic<bool> m_stoppedForGood{false};
    // Started last, once everything it uses exists.
    std::thread m_thread;
};

template <typename Block>
CloudWorkerCall<std::invoke_result_t<Block &>> CloudWorker::runOnThread(Block block)
{
    using Result = std::invoke_result_t<Block &>;
    auto answer = std::make_shared<CloudWorkerAnswer<Result>>();
    post([this, answer, block = std::move(block)](bool dropped) mutable {
        try {
            if (dropped)
                throw stoppedError();
            if constexpr (std::is_void_v<Result>) {
                block();
            } else {
                answer->value = block();
            }
        } catch (...) {
            answer->error = std::current_exception();
        }
        // Idle before the answer wakes its caller, whose next read may then skip the worker.
        m_pending.fetch_sub(1, std::memory_order_acq_rel);
        answer->finish();
    });
    return CloudWorkerCall<Result>(answer);
}

template <typename Block>
CloudWorkerCall<std::invoke_result_t<Block &, CloudStore &>> CloudWorker::run(Block block)
{
    return runOnThread([this, block = std::move(block)]() mutable { return block(store()); });
}

template <typename Block>
CloudWorkerCall<std::optional<std::invoke_result_t<Block &, CloudStore &>>>
CloudWorker::runWhileWanted(std::shared_ptr<const std::atomic<bool>> wanted, Block block)
{
    using Result = std::invoke_result_t<Block &, CloudStore &>;
    return runOnThread([this, wanted = std::move(wanted), block = std::move(block)]() mutable -> std::optional<Result> {
        if (!wanted->load(std::memory_order_acquire))
            return std::nullopt;
        return block(store());
    });
}

} // namespace kivora
