#include "KivoraPlatform/Clock/FileOffsetClock.h"

#include <QFile>

#include <mutex>
#include <sys/stat.h>

namespace kivora {

namespace {

struct OffsetCache {
    std::mutex lock;
    timespec modified{};
    double seconds = 0;
};

OffsetCache &offsetCache()
{
    static OffsetCache cache;
    return cache;
}

} // namespace

FileOffsetClock::FileOffsetClock(QString path)
    : m_path(std::move(path))
{
}

double FileOffsetClock::wallTime() const
{
    return Clock::system().wallTime();
}

double FileOffsetClock::uptime() const
{
    return Clock::system().uptime() + offset();
}

double FileOffsetClock::continuousTime() const
{
    return Clock::system().continuousTime() + offset();
}

double FileOffsetClock::offset() const
{
    OffsetCache &cache = offsetCache();
    const std::lock_guard guard(cache.lock);
    struct stat status {};
    if (::stat(QFile::encodeName(m_path).constData(), &status) != 0) {
        cache.modified = {};
        cache.seconds = 0;
        return 0;
    }
    if (status.st_mtim.tv_sec != cache.modified.tv_sec || status.st_mtim.tv_nsec != cache.modified.tv_nsec) {
        QFile file(m_path);
        bool number = false;
        const double seconds = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toDouble(&number) : 0;
        // A file caught between its truncation and its new number keeps the last offset and
        // is read again: its final write may share the truncation's modification time, and
        // a clock that fell back to no offset would jump the whole offset ahead afterwards.
        if (!number)
            return cache.seconds;
        cache.seconds = seconds;
        cache.modified = status.st_mtim;
    }
    return cache.seconds;
}

} // namespace kivora
