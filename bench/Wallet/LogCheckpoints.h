#pragma once

#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

/// The training store's checkpoint policy for a plain SQLite connection, so that what is
/// timed beside the store writes its log as the store does: once a commit leaves the log
/// past the store's size (workerPages), a thread of its own checkpoints passively through a
/// connection of its own; past the guard's size the commit checkpoints passively itself.
class LogCheckpoints {
public:
    /// Takes over the checkpoints of `connection`, which writes the database at `path`.
    LogCheckpoints(sqlite3 *connection, const QString &path);
    /// Ends the thread; to be destroyed before `connection` is closed.
    ~LogCheckpoints();
    LogCheckpoints(const LogCheckpoints &) = delete;
    LogCheckpoints &operator=(const LogCheckpoints &) = delete;

    /// The policy, in the words the bench prints.
    static QString description();
    /// The log's pages past which the thread checkpoints: the training store's.
    static int workerPages();

private:
    static int logCommitted(void *self, sqlite3 *connection, const char *name, int pages);
    void run(const QString &path);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_wanted = false;
    bool m_stopping = false;
    std::thread m_thread;
};
