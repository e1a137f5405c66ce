#include "bench/Wallet/LogCheckpoints.h"

#include <sqlite3.h>

namespace {

// The sizes the training store uses (TrainingStore's DatabaseConfiguration).
constexpr int workerPages = 1000;
constexpr int committingPages = 10000;

} // namespace

LogCheckpoints::LogCheckpoints(sqlite3 *connection, const QString &path)
    : m_thread([this, path] { run(path); })
{
    sqlite3_wal_hook(connection, &LogCheckpoints::logCommitted, this);
}

LogCheckpoints::~LogCheckpoints()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

const char *LogCheckpoints::description()
{
    return "passive checkpoint on a thread of its own past 1,000 log pages, in the commit past 10,000";
}

int LogCheckpoints::logCommitted(void *self, sqlite3 *connection, const char *name, int pages)
{
    auto &checkpoints = *static_cast<LogCheckpoints *>(self);
    if (pages >= committingPages) {
        sqlite3_wal_checkpoint_v2(connection, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    } else if (pages >= workerPages) {
        {
            const std::lock_guard lock(checkpoints.m_mutex);
            checkpoints.m_wanted = true;
        }
        checkpoints.m_wake.notify_one();
    }
    return SQLITE_OK;
}

void LogCheckpoints::run(const QString &path)
{
    sqlite3 *own = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &own, SQLITE_OPEN_READWRITE, nullptr);
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_wanted || m_stopping; });
        if (m_stopping)
            break;
        m_wanted = false;
        lock.unlock();
        // As a statement, as the store's worker does: it reads the header that tells a new
        // connection the file keeps a log.
        sqlite3_exec(own, "PRAGMA wal_checkpoint(PASSIVE)", nullptr, nullptr, nullptr);
        lock.lock();
    }
    lock.unlock();
    sqlite3_close(own);
}
