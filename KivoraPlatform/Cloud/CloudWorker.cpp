#include "KivoraPlatform/Cloud/CloudWorker.h"

#include "KivoraPlatform/Cloud/CloudFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <vector>


namespace kivora {

/// The store each folder held when this process first opened it (or made it anew after
/// setting a damaged one aside), shared by every worker of the process.
namespace CloudStoreIdentities {
QMutex mutex;
QHash<QString, qint64> byFolder;

QString keyOf(const QString &folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

std::optional<qint64> known(const QString &folder)
{
    QMutexLocker lock(&mutex);
    const auto found = byFolder.constFind(keyOf(folder));
    return found == byFolder.constEnd() ? std::nullopt : std::optional<qint64>(*found);
}

void remember(const QString &folder, qint64 storeID)
{
    QMutexLocker lock(&mutex);
    byFolder.insert(keyOf(folder), storeID);
}
} // namespace CloudStoreIdentities

/// The workers of the process, stopped together when the application object goes.
namespace CloudWorkers {
std::mutex mutex;
std::vector<CloudWorker *> live;
bool stopRoutineAdded = false;

void stopAtApplicationEnd()
{
    CloudWorker::stopAll();
}

void add(CloudWorker *worker)
{
    std::lock_guard lock(mutex);
    live.push_back(worker);
    if (!stopRoutineAdded) {
        qAddPostRoutine(stopAtApplicationEnd);
        stopRoutineAdded = true;
    }
}

void remove(CloudWorker *worker)
{
    std::lock_guard lock(mutex);
    std::erase(live, worker);
}
} // namespace CloudWorkers

CloudWorker::CloudWorker(const QString &folder) : m_folder(folder), m_thread([this] { serve(); })
{
    CloudWorkers::add(this);
}

CloudWorker::~CloudWorker()
{
    CloudWorkers::remove(this);
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void CloudWorker::stopAll()
{
    // Nothing resumes on this thread from now on, whatever ends while the workers finish.
    CloudResumeTarget::closeForCurrentThread();
    std::lock_guard lock(CloudWorkers::mutex);
    CloudWorkers::stopRoutineAdded = false; // a later application object adds it again
    for (CloudWorker *worker : CloudWorkers::live)
        worker->stop();
}

void CloudWorker::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_stopped = true;
    }
    m_stoppedForGood.store(true, std::memory_order_release);
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

CloudError CloudWorker::stoppedError()
{
    return CloudError::local(QStringLiteral("The cloud has stopped: the application is ending"));
}

std::optional<qint64> CloudWorker::storeID() const
{
    return CloudStoreIdentities::known(m_folder);
}

void CloudWorker::post(Job job, bool counted)
{
    bool sleeping = false;
    if (counted)
        m_pending.fetch_add(1, std::memory_order_acq_rel);
    {
        std::unique_lock lock(m_mutex);
        if (m_stopped) {
            lock.unlock();
            job(true);
            return;
        }
        m_jobs.push_back(std::move(job));
        sleeping = m_sleeping;
    }
    if (sleeping)
        m_wake.notify_one();
}

void CloudWorker::serve()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_sleeping = true;
            m_wake.wait(lock, [this] { return !m_jobs.empty() || m_stopping; });
            m_sleeping = false;
            if (m_jobs.empty())
                break; // stopping, and every queued block has run
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job(false);
    }
    m_store.reset(); // closed on the thread that used it
}

CloudStore &CloudWorker::store()
{
    if (m_store && m_store->hasMoved())
        m_store.reset();
    if (!m_store)
        m_store = openStore();
    return *m_store;
}

std::unique_ptr<CloudStore> CloudWorker::openStore()
{
    const std::optional<qint64> known = CloudStoreIdentities::known(m_folder);
    if (!known) {
        auto made = std::make_unique<CloudStore>(m_folder, CloudSqlite::Opening::CreateWhenMissing);
        CloudStoreIdentities::remember(m_folder, made->storeID());
        return made;
    }
    // Never a new, empty store in place of the one this process used: its data would
    // seem lost, and writes would go where other processes do not look.
    auto existing = std::make_unique<CloudStore>(m_folder, CloudSqlite::Opening::ExistingOnly);
    if (existing->storeID() != *known)
        throw CloudError::storeUnavailable(m_folder);
    return existing;
}

bool CloudWorker::storeIsDamaged()
{
    try {
        CloudStore probe(m_folder, CloudSqlite::Opening::ExistingOnly);
        return !probe.passesQuickCheck();
    } catch (const CloudError &error) {
        if (error.isDamagedStore())
            return true;
        throw;
    }
}

QString CloudWorker::setAsideOnThread()
{
    m_store.reset();
    if (!storeIsDamaged())
        throw CloudError::local(QStringLiteral("The cloud store in %1 is not damaged").arg(m_folder));
    const QString aside = CloudFolder::setAsideDatabase(m_folder);
    auto made = std::make_unique<CloudStore>(m_folder, CloudSqlite::Opening::CreateWhenMissing);
    CloudStoreIdentities::remember(m_folder, made->storeID());
    m_store = std::move(made);
    return aside;
}

void CloudWorker::checkpointAside()
{
    runAside([this] { store().checkpoint(); });
}

CloudWorkerCall<QString> CloudWorker::setAsideDamagedStore()
{
    return runOnThread([this] { return setAsideOnThread(); });
}

} // namespace kivora
