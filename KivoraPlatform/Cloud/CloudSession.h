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

namespace kivora {

/// What a container and its databases share: the worker with the store, the account the
/// process acts as, and the process's own id. Operations keep it alive while they run.
class CloudSession {
public:
    CloudSession(const QString &folder, const QString &account);

    CloudWorker &worker() { return m_worker; }
    CloudCaller caller() const;
    void setAccount(const QString &account);

    /// Runs `work(store, caller)` on the worker as one operation of kind `operation`:
    /// a planted fault first delays it (the caller's thread waiting on a timer), fails it
    /// with its error, or drops some of its per-record results.
    template <typename Result, typename Work>
    static QCoro::Task<Result> perform(std::shared_ptr<CloudSession> session, CloudOperation operation, Work work);

    /// The random id of this process, the same for every container in it.
    static QString processOrigin();

private:
    static void raise(const std::optional<CloudFault> &fault);
    static void dropResults(CloudRecordResults &results);
    static void dropResults(CloudModifyResult &result) { dropResults(result.saveResults); }
    static void dropResults(CloudZoneChanges &changes) { dropResults(changes.modifications); }
    template <typename Other>
    static void dropResults(Other &) {}

    CloudWorker m_worker;
    mutable std::mutex m_mutex;
    QString m_account;
};

template <typename Result, typename Work>
QCoro::Task<Result> CloudSession::perform(std::shared_ptr<CloudSession> session, CloudOperation operation, Work work)
{
    // No temporaries inside co_await expressions here: g++ 12 destroys some of them twice.
    struct Outcome {
        std::optional<CloudFault> fault;
        std::optional<Result> result;
    };
    const CloudCaller caller = session->caller();
    auto firstBlock = [caller, operation, work](CloudStore &store) {
        Outcome first;
        first.fault = store.takeFault(operation, caller.account);
        if (first.fault && first.fault->delayMilliseconds > 0)
            return first;
        raise(first.fault);
        first.result = work(store, caller);
        return first;
    };
    QFuture<Outcome> firstRun = session->m_worker.run(std::move(firstBlock));
    Outcome outcome = co_await firstRun;
    if (!outcome.result) {
        QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(outcome.fault->delayMilliseconds));
        co_await pause;
        auto secondBlock = [caller, fault = outcome.fault, work](CloudStore &store) {
            raise(fault);
            return work(store, caller);
        };
        QFuture<Result> secondRun = session->m_worker.run(std::move(secondBlock));
        outcome.result = co_await secondRun;
    }
    if (outcome.fault && outcome.fault->dropResults)
        dropResults(*outcome.result);
    co_return std::move(*outcome.result);
}

} // namespace kivora
