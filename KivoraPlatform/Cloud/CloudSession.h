#pragma once

#include "KivoraPlatform/Cloud/CloudCaller.h"
#include "KivoraPlatform/Cloud/CloudFault.h"
#include "KivoraPlatform/Cloud/CloudModifyResult.h"
#include "KivoraPlatform/Cloud/CloudWorker.h"
#include "KivoraPlatform/Cloud/CloudZoneChanges.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QCoroTimer>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kivora {

/// What a container and its databases share: the worker with the store, the account the
/// container acts as, and the container's own random id (the origin of its changes: their
/// pushes reach every other container of the account, in this process or another, never
/// this one). Operations keep it alive while they run.
///
/// A read runs at once on the calling thread, through a read-only connection of the
/// session's that no other thread uses meanwhile (the store is in WAL mode: readers and the
/// writer do not wait for each other), unless the worker has to run it: while blocks of this
/// session are queued there (a read never overtakes the container's own writes), when a
/// test planted faults, for an account the store does not have yet, and whenever the
/// read-only connection meets trouble (store moved, damaged, not opened by this process
/// yet): the worker then answers as it always did.
///
/// A modification of records without asset files runs on the calling thread in the same
/// way, through a connection of the session's that never waits: when another connection
/// holds the write lock, or in any of the cases above, nothing is written there and the
/// worker runs it (and waits its turn). Asset files are copied, other writes run, and
/// checkpoints (which sync the files) are made on the worker.
class CloudSession {
public:
    CloudSession(const QString &folder, const QString &account);

    CloudWorker &worker() { return m_worker; }
    CloudCaller caller() const;
    void setAccount(const QString &account);

    /// Runs `work(store, caller)` as one operation of kind `operation`, on this thread or on
    /// the worker (see above; a modification only when `modifiesHere`): a planted fault
    /// first delays it (the caller's thread waiting on a timer), fails it with its error,
    /// drops some of its per-record results or the server's records of its conflicts.
    template <typename Result, typename Work>
    static QCoro::Task<Result> perform(std::shared_ptr<CloudSession> session, CloudOperation operation, Work work,
                                       bool modifiesHere = false);

    /// Runs `work(store, caller)` as perform() does, but always on the worker, and hands
    /// its answer (with the planted faults' changes to it made) to `read` there too: for
    /// answers that take work to check and decode, so that the caller's thread only waits.
    /// `read` runs outside the store's transaction and must touch nothing but what it
    /// holds and the answer; what it throws reaches the caller as it was thrown.
    template <typename Result, typename Work, typename Read>
    static QCoro::Task<std::invoke_result_t<Read &, Result>> performThenRead(std::shared_ptr<CloudSession> session,
                                                                            CloudOperation operation, Work work,
                                                                            Read read);

private:
    /// The read's answer when it could be served here; nothing when the worker must run it.
    /// Service errors are thrown here, as the worker's run would have thrown them.
    template <typename Result, typename Work>
    std::optional<Result> readHere(const CloudCaller &caller, const Work &work);
    /// The modification's answer when it could be made here; nothing when the worker must
    /// make it. Service errors are thrown here, as the worker's run would have thrown them.
    template <typename Result, typename Work>
    std::optional<Result> modifyHere(const CloudCaller &caller, const Work &work);
    /// A store of the session's for this thread's reads alone (an idle one that never waits,
    /// else a read-only one), or none.
    std::unique_ptr<CloudStore> takeReader();
    void returnReader(std::unique_ptr<CloudStore> reader);
    /// A store of the session's that never waits, for this thread's use alone, or none (the
    /// worker is then asked to open one, as that may wait).
    std::unique_ptr<CloudStore> takeWriter();
    void returnWriter(std::unique_ptr<CloudStore> writer);

    /// A worker block's planted fault, if any, and its answer: none when the fault delays it.
    template <typename Result>
    struct WorkerOutcome {
        std::optional<CloudFault> fault;
        std::optional<Result> result;
    };
    /// The first worker block of an operation: served without faults where none are
    /// planted, else with its fault taken (and thrown, unless it only delays or changes the
    /// answer). The answer faults are the caller's to apply.
    template <typename Result, typename Work>
    static WorkerOutcome<Result> firstRunOnWorker(CloudStore &store, const CloudCaller &caller,
                                                  CloudOperation operation, const Work &work);
    static void raise(const std::optional<CloudFault> &fault);
    static void applyAnswerFaults(const CloudFault &fault, CloudModifyResult &result);
    static void applyAnswerFaults(const CloudFault &fault, CloudRecordResults &results);
    static void applyAnswerFaults(const CloudFault &fault, CloudZoneChanges &changes);
    template <typename Other>
    static void applyAnswerFaults(const CloudFault &, Other &) {}
    static void dropResults(CloudRecordResults &results);

    /// The session's idle connections for the callers' threads; shared with the worker's
    /// block that opens a writer, which may outlive the session.
    struct Connections {
        std::mutex mutex;
        std::vector<std::unique_ptr<CloudStore>> readers;
        std::vector<std::unique_ptr<CloudStore>> writers;
        bool openingWriter = false;
    };

    CloudWorker m_worker;
    const QString m_origin;
    mutable std::mutex m_mutex;
    QString m_account;
    // Closed before the worker's own connection.
    std::shared_ptr<Connections> m_connections = std::make_shared<Connections>();
};

template <typename Result, typename Work>
std::optional<Result> CloudSession::readHere(const CloudCaller &caller, const Work &work)
{
    if (!m_worker.isIdle())
        return std::nullopt;
    std::unique_ptr<CloudStore> reader = takeReader();
    if (!reader)
        return std::nullopt;
    std::optional<Result> result;
    try {
        const bool served = reader->readWithoutFaults(caller.account, [&] { result = work(*reader, caller); });
        reader->endOperation();
        returnReader(std::move(reader));
        return served ? std::move(result) : std::nullopt;
    } catch (const CloudError &error) {
        if (!error.isServiceError())
            return std::nullopt; // the connection goes; the worker meets the trouble and answers for it
        reader->endOperation();
        returnReader(std::move(reader));
        throw;
    }
}

template <typename Result, typename Work>
std::optional<Result> CloudSession::modifyHere(const CloudCaller &caller, const Work &work)
{
    if (!m_worker.isIdle() || m_worker.isStopped())
        return std::nullopt;
    std::unique_ptr<CloudStore> writer = takeWriter();
    if (!writer)
        return std::nullopt;
    // Counted once the account is known to the store: making it is a commit of its own.
    std::optional<quint64> commits;
    std::optional<Result> result;
    try {
        const bool served = writer->modifyWithoutFaults(caller.account, [&] {
            commits = writer->commitCount();
            result = work(*writer, caller);
        });
        writer->endOperation();
        const bool checkpoint = writer->takeCheckpointTurn();
        returnWriter(std::move(writer));
        if (checkpoint)
            m_worker.checkpointAside();
        return served ? std::move(result) : std::nullopt;
    } catch (const CloudError &error) {
        writer->endOperation();
        const bool committed = commits && writer->commitCount() != *commits;
        if (!writer->hasMoved())
            returnWriter(std::move(writer));
        // A service error is the answer, and so is a failure after the commit (the file
        // found gone meanwhile): never a second write.
        if (error.isServiceError() || committed)
            throw;
        // Nothing kept: the worker runs it, and meets the trouble if there is more to it
        // than another connection's lock.
        return std::nullopt;
    }
}

template <typename Result, typename Work>
CloudSession::WorkerOutcome<Result> CloudSession::firstRunOnWorker(CloudStore &store, const CloudCaller &caller,
                                                                   CloudOperation operation, const Work &work)
{
    WorkerOutcome<Result> first;
    const std::unique_ptr<CloudStore, void (*)(CloudStore *)> ending(&store, [](CloudStore *used) {
        used->endOperation();
    });
    if (cloudOperationOnlyReads(operation)
        && store.readWithoutFaults(caller.account, [&] { first.result = work(store, caller); }))
        return first;
    if (operation == CloudOperation::ModifyRecords
        && store.modifyWithoutFaults(caller.account, [&] { first.result = work(store, caller); }))
        return first;
    first.fault = store.takeFault(operation, caller.account);
    if (first.fault && first.fault->delayMilliseconds > 0)
        return first;
    raise(first.fault);
    first.result = work(store, caller);
    return first;
}

// g++ 12 gives a coroutine's frame the linkage of its function (GCC bug 101118): a caller's
// lambda in the frames below reads to it as a member of this header's class without linkage.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"
template <typename Result, typename Work>
QCoro::Task<Result> CloudSession::perform(std::shared_ptr<CloudSession> session, CloudOperation operation, Work work,
                                          bool modifiesHere)
{
    // The blocks are lambdas: each in a named variable, never inside a co_await expression
    // (g++ 12 destroys such a lambda twice).
    using Outcome = WorkerOutcome<Result>;
    const CloudCaller caller = session->caller();
    if (cloudOperationOnlyReads(operation)) {
        std::optional<Result> here = session->template readHere<Result>(caller, work);
        if (here)
            co_return std::move(*here);
    } else if (modifiesHere) {
        std::optional<Result> here = session->template modifyHere<Result>(caller, work);
        if (here)
            co_return std::move(*here);
    }
    auto firstBlock = [caller, operation, work](CloudStore &store) {
        return firstRunOnWorker<Result>(store, caller, operation, work);
    };
    CloudWorkerCall<Outcome> firstRun = session->m_worker.run(std::move(firstBlock));
    Outcome outcome = co_await firstRun;
    if (!outcome.result) {
        QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(outcome.fault->delayMilliseconds));
        co_await pause;
        auto secondBlock = [caller, fault = outcome.fault, work](CloudStore &store) {
            raise(fault);
            return work(store, caller);
        };
        CloudWorkerCall<Result> secondRun = session->m_worker.run(std::move(secondBlock));
        outcome.result = co_await secondRun;
    }
    if (outcome.fault)
        applyAnswerFaults(*outcome.fault, *outcome.result);
    co_return std::move(*outcome.result);
}

template <typename Result, typename Work, typename Read>
QCoro::Task<std::invoke_result_t<Read &, Result>> CloudSession::performThenRead(std::shared_ptr<CloudSession> session,
                                                                               CloudOperation operation, Work work,
                                                                               Read read)
{
    // The steps of perform()'s worker blocks, with the answer faults applied there; the
    // store's operation has ended before `read` runs.
    using Answer = std::invoke_result_t<Read &, Result>;
    const CloudCaller caller = session->caller();
    auto firstBlock = [caller, operation, work, read](CloudStore &store) {
        WorkerOutcome<Result> first = firstRunOnWorker<Result>(store, caller, operation, work);
        std::optional<Answer> answer;
        if (first.result) {
            if (first.fault)
                applyAnswerFaults(*first.fault, *first.result);
            answer = read(std::move(*first.result));
        }
        return std::make_pair(first.fault, std::move(answer));
    };
    CloudWorkerCall<std::pair<std::optional<CloudFault>, std::optional<Answer>>> firstRun =
        session->m_worker.run(std::move(firstBlock));
    std::pair<std::optional<CloudFault>, std::optional<Answer>> first = co_await firstRun;
    if (first.second)
        co_return std::move(*first.second);
    // A planted delay: the caller's thread waits on a timer, then the worker runs it.
    QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(first.first->delayMilliseconds));
    co_await pause;
    auto secondBlock = [caller, fault = first.first, work, read](CloudStore &store) {
        raise(fault);
        Result result = work(store, caller);
        applyAnswerFaults(*fault, result);
        return read(std::move(result));
    };
    CloudWorkerCall<Answer> secondRun = session->m_worker.run(std::move(secondBlock));
    co_return co_await secondRun;
}
#pragma GCC diagnostic pop

} // namespace kivora
