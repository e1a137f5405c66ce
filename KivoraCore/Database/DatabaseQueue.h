#pragma once

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Database/DatabaseConfiguration.h"

#include <QFuture>
#include <QPromise>
#include <QString>
#include <QThreadPool>

// Lets coroutines `co_await` the futures of asyncRead and asyncWrite directly.
#include <QCoroFuture>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>

namespace kivora {

/// The one connection to a database file, used by one caller at a time.
///
/// Every access runs a block `fn(Database &)` in one transaction and returns the block's
/// result: `read` in a deferred transaction that refuses to change anything, `write` in an
/// immediate transaction that is committed when the block returns and rolled back when it
/// throws (the exception is passed on unchanged). `read` and `write` block the calling
/// thread; `asyncRead` and `asyncWrite` run the block on the queue's own worker thread and
/// deliver its result, or its exception of the original type, through a QFuture. Blocks run
/// one at a time, whatever thread they come from; a block must not use its queue again
/// (that would wait for itself) and doing so is a DatabaseError.
///
///     const qint64 count = queue.read([](Database &db) {
///         return db.fetchScalar<qint64>("SELECT count(*) FROM rounds");
///     });
///     co_await queue.asyncWrite([id](Database &db) { db.execute("DELETE FROM rounds WHERE id = ?", {id}); });
class DatabaseQueue {
public:
    template <typename Fn>
    using BlockResult = std::invoke_result_t<Fn &, Database &>;

    /// Opens (creating) the file with foreign keys on, WAL journaling and the configuration's
    /// busy timeout, then runs its prepareConnection. Throws DatabaseError, or what
    /// prepareConnection threw.
    explicit DatabaseQueue(const QString &path, DatabaseConfiguration configuration = {});
    /// Waits for the blocks still queued by asyncRead and asyncWrite.
    ~DatabaseQueue();
    DatabaseQueue(const DatabaseQueue &) = delete;
    DatabaseQueue &operator=(const DatabaseQueue &) = delete;

    QString path() const { return m_database->path(); }

    template <typename Fn>
    BlockResult<Fn> read(Fn &&fn)
    {
        const CallerInWait caller(m_callers);
        return run(TransactionKind::Read, fn);
    }
    template <typename Fn>
    BlockResult<Fn> write(Fn &&fn)
    {
        const CallerInWait caller(m_callers);
        return run(TransactionKind::Write, fn);
    }

    template <typename Fn>
    QFuture<BlockResult<Fn>> asyncRead(Fn fn) { return runAsync(TransactionKind::Read, std::move(fn)); }
    template <typename Fn>
    QFuture<BlockResult<Fn>> asyncWrite(Fn fn) { return runAsync(TransactionKind::Write, std::move(fn)); }

    /// A long read cut into short transactions, on the worker: `slice(Database &)` runs in a
    /// read transaction of its own, again and again while it returns true, and then
    /// `finish(Database &)` in a write transaction, whose result the future delivers. Before
    /// each slice the worker lets every caller of `read` or `write` waiting on another thread
    /// go first, and blocks queued meanwhile run between two slices, so no caller waits for
    /// more than one slice. An exception from a slice ends the run and is delivered instead.
    template <typename Slice, typename Finish>
    QFuture<BlockResult<Finish>> asyncReadInSlicesThenWrite(Slice slice, Finish finish);

private:
    enum class TransactionKind { Read, Write };

    /// Counts a caller of `read` or `write` for as long as it waits or runs.
    class CallerInWait {
    public:
        explicit CallerInWait(std::atomic<int> &callers) : m_callers(callers) { ++m_callers; }
        ~CallerInWait()
        {
            --m_callers;
            m_callers.notify_all();
        }
        CallerInWait(const CallerInWait &) = delete;
        CallerInWait &operator=(const CallerInWait &) = delete;

    private:
        std::atomic<int> &m_callers;
    };

    /// Marks the current thread as inside this queue; refuses a second entry.
    class ThreadEntry {
    public:
        explicit ThreadEntry(const DatabaseQueue &queue);
        ~ThreadEntry();
        ThreadEntry(const ThreadEntry &) = delete;
        ThreadEntry &operator=(const ThreadEntry &) = delete;

    private:
        const DatabaseQueue &m_queue;
    };

    /// Holds the queue and one open transaction; rolls it back unless committed.
    class Transaction {
    public:
        Transaction(DatabaseQueue &queue, TransactionKind kind);
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;

        Database &database() { return *m_queue.m_database; }
        void commit();

    private:
        // Rolls back unless committed, lifts the read-only state and runs what waited for a
        // rollback (Database::afterRollback).
        void end();
        static void recordAfterRollback(Database &database, const std::function<void(Database &)> &record);

        DatabaseQueue &m_queue;
        TransactionKind m_kind;
        ThreadEntry m_entry;
        std::unique_lock<std::mutex> m_lock;
        bool m_committed = false;
    };

    template <typename Fn>
    BlockResult<Fn> run(TransactionKind kind, Fn &fn);
    template <typename Fn>
    QFuture<BlockResult<Fn>> runAsync(TransactionKind kind, Fn fn);

    void rejectReentrance() const;
    void enqueue(std::function<void()> job);
    /// Waits until no caller of `read` or `write` waits or runs.
    void letCallersGoFirst();
    template <typename Result>
    void enqueueSlice(std::shared_ptr<QPromise<Result>> promise, std::shared_ptr<std::function<bool(Database &)>> slice,
                      std::shared_ptr<std::function<Result(Database &)>> finish);
    /// SQLite's hook after each commit to the log, with the pages it holds (see
    /// DatabaseConfiguration::backgroundCheckpointPages).
    static int logCommitted(void *queue, sqlite3 *connection, const char *name, int pages);
    /// On the worker: a passive checkpoint through the worker's own connection.
    void checkpointLog();

    std::mutex m_mutex;
    std::atomic<int> m_callers = 0;
    std::unique_ptr<Database> m_database;
    DatabaseConfiguration m_checkpoints;
    // The worker's connection for checkpoints, opened on its first one; closed after the worker.
    std::unique_ptr<Database> m_checkpointer;
    std::atomic<bool> m_checkpointQueued = false;
    // Declared last so that it is destroyed first: its destructor finishes the queued blocks
    // while the connection still exists.
    std::unique_ptr<QThreadPool> m_worker;
};

template <typename Fn>
DatabaseQueue::BlockResult<Fn> DatabaseQueue::run(TransactionKind kind, Fn &fn)
{
    Transaction transaction(*this, kind);
    if constexpr (std::is_void_v<BlockResult<Fn>>) {
        fn(transaction.database());
        transaction.commit();
    } else {
        BlockResult<Fn> result = fn(transaction.database());
        transaction.commit();
        return result;
    }
}

template <typename Fn>
QFuture<DatabaseQueue::BlockResult<Fn>> DatabaseQueue::runAsync(TransactionKind kind, Fn fn)
{
    using Result = BlockResult<Fn>;
    static_assert(!std::is_reference_v<Result>, "an asynchronous block must return a value");
    rejectReentrance();
    auto promise = std::make_shared<QPromise<Result>>();
    auto function = std::make_shared<Fn>(std::move(fn));
    promise->start();
    QFuture<Result> future = promise->future();
    enqueue([this, kind, promise, function] {
        try {
            if constexpr (std::is_void_v<Result>)
                run(kind, *function);
            else
                promise->addResult(run(kind, *function));
        } catch (...) {
            // Stored as an exception_ptr, so awaiting the future rethrows the original type.
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

template <typename Slice, typename Finish>
QFuture<DatabaseQueue::BlockResult<Finish>> DatabaseQueue::asyncReadInSlicesThenWrite(Slice slice, Finish finish)
{
    using Result = BlockResult<Finish>;
    static_assert(!std::is_reference_v<Result>, "an asynchronous block must return a value");
    rejectReentrance();
    auto promise = std::make_shared<QPromise<Result>>();
    promise->start();
    QFuture<Result> future = promise->future();
    enqueueSlice(promise, std::make_shared<std::function<bool(Database &)>>(std::move(slice)),
                 std::make_shared<std::function<Result(Database &)>>(std::move(finish)));
    return future;
}

template <typename Result>
void DatabaseQueue::enqueueSlice(std::shared_ptr<QPromise<Result>> promise,
                                 std::shared_ptr<std::function<bool(Database &)>> slice,
                                 std::shared_ptr<std::function<Result(Database &)>> finish)
{
    enqueue([this, promise, slice, finish] {
        try {
            letCallersGoFirst();
            if (run(TransactionKind::Read, *slice)) {
                // Behind the blocks queued during this slice.
                enqueueSlice(promise, slice, finish);
                return;
            }
            if constexpr (std::is_void_v<Result>)
                run(TransactionKind::Write, *finish);
            else
                promise->addResult(run(TransactionKind::Write, *finish));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
}

} // namespace kivora
