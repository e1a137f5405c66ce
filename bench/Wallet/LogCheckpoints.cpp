/*
 * Keeps most checkpoint work off the committing thread. After a commit SQLite calls the hook with
 * the log's page count, and the hook either checkpoints at once or sets a flag that wakes the
 * worker. The mutex guards both flags the threads share.
 */
#include "bench/Wallet/LogCheckpoints.h"

#include "KivoraCore/Database/DatabaseConfiguration.h"
#include "KivoraCore/Training/TrainingStore.h"

#include <QLocale>

#include <sqlite3.h>

using namespace kivora;

namespace {

// The guard's size the training store keeps.
const int committingPages = DatabaseConfiguration{}.committingCheckpointPages;

} // namespace

// m_thread is declared last, so the mutex, condition and flags exist before the thread uses them;
// the lambda holds its own copy of the path.
LogCheckpoints::LogCheckpoints(sqlite3 *connection, const QString &path)
    : m_thread([this, path] { run(path); })
{
    // A connection has one such hook, so this also replaces SQLite's automatic checkpoint.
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

QString LogCheckpoints::description()
{
    const QLocale english(QLocale::English);
    return QStringLiteral("passive checkpoint on a thread of its own past %1 log pages, in the commit past %2")
        .arg(english.toString(workerPages()), english.toString(committingPages));
}

int LogCheckpoints::workerPages()
{
    return TrainingStore::backgroundCheckpointPages;
}

int LogCheckpoints::logCommitted(void *self, sqlite3 *connection, const char *name, int pages)
{
    auto &checkpoints = *static_cast<LogCheckpoints *>(self);
    if (pages >= committingPages) {
        sqlite3_wal_checkpoint_v2(connection, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    } else if (pages >= workerPages()) {
        {
            const std::lock_guard lock(checkpoints.m_mutex);
            checkpoints.m_wanted = true;
        }
        checkpoints.m_wake.notify_one();
    }
    // The checkpoint's result is dropped, since an error returned here would surface from the
    // statement that committed.
    return SQLITE_OK;
}

void LogCheckpoints::run(const QString &path)
{
    sqlite3 *own = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &own, SQLITE_OPEN_READWRITE, nullptr);
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_wanted || m_stopping; });
        // Stopping wins over a checkpoint still wanted.
        if (m_stopping)
            break;
        // Cleared before unlocking, so a commit during the checkpoint can ask for another pass.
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
