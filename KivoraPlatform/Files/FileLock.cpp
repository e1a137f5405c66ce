/*
 * Locks a file against holders in this process first, then against other processes. The path is
 * turned into a key, a RegistryClaim reserves that key, and flock() is taken on the opened file,
 * after which the entry passes to the FileLock. Giving up runs the other way round, with the file
 * closed before the entry leaves the registry. The registry is shared by the threads of the
 * process and used under its mutex.
 */
#include "KivoraPlatform/Files/FileLock.h"

#include "KivoraPlatform/Files/FileError.h"
#include "KivoraPlatform/Files/RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>

namespace kivora {

namespace {

// Paths locked by this process, by canonical path.
struct LockRegistry {
    std::mutex mutex;
    std::condition_variable released;
    QSet<QString> held;
};

LockRegistry &registry()
{
    static LockRegistry instance;
    return instance;
}

// A registry entry owned until the lock is built; released again if building fails.
class RegistryClaim {
public:
    static std::optional<RegistryClaim> tryTake(const QString &path)
    {
        std::lock_guard guard(registry().mutex);
        // Looked up and inserted under one hold of the mutex, so two threads cannot both find the
        // path free.
        if (registry().held.contains(path))
            return std::nullopt;
        registry().held.insert(path);
        return RegistryClaim(path);
    }

    static RegistryClaim take(const QString &path)
    {
        std::unique_lock guard(registry().mutex);
        // wait() lets go of the mutex while asleep and tests the path again on waking, since the
        // wake-up may concern another path.
        registry().released.wait(guard, [&] { return !registry().held.contains(path); });
        registry().held.insert(path);
        return RegistryClaim(path);
    }

    static void give(const QString &path)
    {
        {
            std::lock_guard guard(registry().mutex);
            registry().held.remove(path);
        }
        // Waiters for different paths share this condition variable: waking a single one could
        // pick a thread that wants another path and leave the right one asleep.
        registry().released.notify_all();
    }

    // An empty path marks a claim that owns nothing, so the moved-from claim gives nothing back.
    RegistryClaim(RegistryClaim &&other) noexcept : m_path(std::exchange(other.m_path, QString())) {}
    RegistryClaim &operator=(RegistryClaim &&) = delete;
    ~RegistryClaim()
    {
        if (!m_path.isEmpty())
            give(m_path);
    }

    /// The lock now owns the entry.
    void keep() { m_path.clear(); }

private:
    explicit RegistryClaim(QString path) : m_path(std::move(path)) {}
    QString m_path;
};

QString canonicalLockPath(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty() || info.fileName().isEmpty())
        throw FileError(path, QStringLiteral("Cannot lock %1: no such folder or file name").arg(path), ENOENT);
    return QDir(folder).filePath(info.fileName());
}

FileDescriptor openLockFile(const QString &path)
{
    return RegularFile::open(path, O_RDONLY | O_CREAT, 0600);
}

// Returns false when another open file description holds the lock (only with LOCK_NB).
bool lockExclusively(const FileDescriptor &file, int extraFlags, const QString &path)
{
    for (;;) {
        if (::flock(file.get(), LOCK_EX | extraFlags) == 0)
            return true;
        if (errno == EWOULDBLOCK && (extraFlags & LOCK_NB))
            return false;
        if (errno != EINTR)
            throw FileError::fromErrno(QStringLiteral("Cannot lock"), path, errno);
    }
}

} // namespace

std::optional<FileLock> FileLock::tryLock(const QString &path)
{
    const QString key = canonicalLockPath(path);
    std::optional<RegistryClaim> claim = RegistryClaim::tryTake(key);
    if (!claim)
        return std::nullopt;
    // Declared after the claim and so destroyed before it: on a failure the file is closed before
    // the path becomes free for other threads.
    FileDescriptor file = openLockFile(key);
    if (!lockExclusively(file, LOCK_NB, key))
        return std::nullopt;
    claim->keep();
    return FileLock(key, std::move(file));
}

FileLock FileLock::lock(const QString &path)
{
    const QString key = canonicalLockPath(path);
    // The claim is held while flock() waits for another process, so during that time tryLock() in
    // this process is refused at once.
    RegistryClaim claim = RegistryClaim::take(key);
    FileDescriptor file = openLockFile(key);
    lockExclusively(file, 0, key);
    claim.keep();
    return FileLock(key, std::move(file));
}

FileLock::FileLock(FileLock &&other) noexcept
    : m_path(std::exchange(other.m_path, QString())), m_file(std::move(other.m_file))
{
}

FileLock &FileLock::operator=(FileLock &&other) noexcept
{
    if (this != &other) {
        // The lock held so far is given up before the other one is taken over.
        release();
        m_path = std::exchange(other.m_path, QString());
        m_file = std::move(other.m_file);
    }
    return *this;
}

FileLock::~FileLock()
{
    release();
}

void FileLock::release()
{
    if (m_path.isEmpty())
        return;
    // Closing drops the flock; only then may another holder of this process go ahead.
    m_file.reset();
    // m_path is emptied here, so a second release() does nothing.
    RegistryClaim::give(std::exchange(m_path, QString()));
}

} // namespace kivora
