/*
 * Reads the CPU clocks of the whole process and of one remembered thread, so that two readings
 * subtracted give the cost of what ran between them.
 */
#include "bench/Practice/CpuTimes.h"

#include <pthread.h>
#include <sys/resource.h>

namespace kivora::bench {

namespace {

// Until `rememberGuiThread()` stores a thread's clock here, `now()` reads the CPU time of
// whichever thread calls it.
clockid_t guiThreadClock = CLOCK_THREAD_CPUTIME_ID;

double milliseconds(const timeval &time)
{
    return double(time.tv_sec) * 1e3 + double(time.tv_usec) / 1e3;
}

double milliseconds(const timespec &time)
{
    return double(time.tv_sec) * 1e3 + double(time.tv_nsec) / 1e6;
}

} // namespace

void CpuTimes::rememberGuiThread()
{
    pthread_getcpuclockid(pthread_self(), &guiThreadClock);
}

CpuTimes CpuTimes::now()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    timespec gui{};
    clock_gettime(guiThreadClock, &gui);
    return {milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime), milliseconds(gui)};
}

} // namespace kivora::bench
